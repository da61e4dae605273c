#include "web/config_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "core/utf8_path.h"
#include "platform/files.h"
#include "web/access.h"

namespace vorn::web {
namespace {

// Modification times closer than this to the moment of reading are not trusted: a file
// system stamps them with a coarse clock, so a second edit of the same size within one tick
// would keep size and time.
constexpr int64_t kRacyNanos = 2'000'000'000;

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct CachedFile {
  platform::FileStamp identity;
  int64_t read_at = 0;
  ConfigText config;
};

std::mutex cache_mu;
std::map<std::string, CachedFile> config_cache;
uint64_t last_version = 0;

Result<std::string> ReadWhole(const std::string& path) {
  errno = 0;
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) return Fail("open " + path + ": " + std::strerror(errno ? errno : ENOENT));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Fail("read " + path + ": " + std::strerror(errno ? errno : EIO));
  return text.str();
}

}  // namespace

Result<ConfigText> ReadConfigText(const std::string& path) {
  platform::FileStamp identity;
  int error = 0;
  if (!platform::StampOf(PathFromUtf8(path), identity, error) || identity.directory) {
    std::lock_guard lock(cache_mu);
    config_cache.erase(path);
    if (identity.directory) return Fail("read " + path + ": " + std::strerror(EISDIR));
    return Fail("open " + path + ": " + std::strerror(error));
  }
  {
    std::lock_guard lock(cache_mu);
    auto found = config_cache.find(path);
    if (found != config_cache.end() && found->second.identity == identity &&
        identity.modified_ns + kRacyNanos < found->second.read_at)
      return found->second.config;
  }
  const int64_t read_at = NowNanos();
  auto text = ReadWhole(path);
  std::lock_guard lock(cache_mu);
  if (!text) {
    config_cache.erase(path);
    return std::unexpected(text.error());
  }
  CachedFile& entry = config_cache[path];
  // The same text read again keeps its version, so what was worked out from it stays.
  if (!entry.config.text || *entry.config.text != *text)
    entry.config = {std::make_shared<const std::string>(std::move(*text)), ++last_version};
  entry.identity = identity;
  entry.read_at = read_at;
  return entry.config;
}

Result<ConfigText> ReadConfigText() { return ReadConfigText(kConfigPath); }

}  // namespace vorn::web
