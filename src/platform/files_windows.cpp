#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <bcrypt.h>

#include <cerrno>

#include <fmt/format.h>

#include "platform/files.h"

namespace vorn::platform {

bool PathMissing(const std::filesystem::path& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void CreateFolder(const std::filesystem::path& path) { CreateDirectoryW(path.c_str(), nullptr); }

int CreateNewFile(const std::filesystem::path& path, int mode) {
  int permissions = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, permissions);
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    size_t chunk = std::min<size_t>(bytes.size() - written, 1u << 30);
    int n = _write(fd, bytes.data() + written, static_cast<unsigned>(chunk));
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

bool CloseFile(int fd) { return _close(fd) == 0; }

bool FillSecureRandom(unsigned char* bytes, size_t size, std::string& error) {
  NTSTATUS status = BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status == 0) return true;
  error = fmt::format("код ошибки системы 0x{:08X}", static_cast<unsigned long>(status));
  return false;
}

}  // namespace vorn::platform
