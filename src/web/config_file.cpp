#include "web/config_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "web/access.h"

namespace vorn::web {

Result<std::string> ReadConfigFile() {
  errno = 0;
  std::ifstream in(kConfigPath, std::ios::binary);
  if (!in) return Fail(std::string("open ") + kConfigPath + ": " + std::strerror(errno ? errno : ENOENT));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Fail(std::string("read ") + kConfigPath + ": " + std::strerror(errno ? errno : EIO));
  return text.str();
}

}  // namespace vorn::web
