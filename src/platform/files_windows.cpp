/*
 * Windows versions of the platform file helpers: existence checks, folder creation, file identity
 * and timestamp reads, exclusive file creation, complete writes and system random bytes. Windows
 * error codes are turned into errno values or message text before they reach callers.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <bcrypt.h>

#include <cerrno>

#include <fmt/format.h>

#include "platform/files.h"

namespace vorn::platform {

// Only "file not found" and "path not found" count as missing; an existing path or any other
// failure, such as access denied, returns false.
bool PathMissing(const std::filesystem::path& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The result is ignored, so an existing folder or a failed creation both pass silently.
void CreateFolder(const std::filesystem::path& path) { CreateDirectoryW(path.c_str(), nullptr); }

bool StampOf(const std::filesystem::path& path, FileStamp& stamp, int& error) {
  // Access 0 reads only metadata, and FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too;
  // the share flags keep other openers unblocked.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // Any open failure other than not-found is reported as EACCES.
    error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) {
    error = EIO;
    return false;
  }
  stamp.device = info.dwVolumeSerialNumber;
  stamp.file = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  // 100-nanosecond ticks since 1601.
  const uint64_t ticks = (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  // The fixed offset is subtracted first, then the factor of 100 turns ticks into nanoseconds.
  stamp.modified_ns = static_cast<int64_t>(ticks - 116444736000000000ULL) * 100;
  stamp.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

int CreateNewFile(const std::filesystem::path& path, int mode) {
  // Bit 0200 of the POSIX mode decides writability; without it the file is created read-only.
  int permissions = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
  // _O_EXCL makes the call fail, returning -1, when the file already exists; _O_NOINHERIT keeps
  // child processes from inheriting the descriptor.
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, permissions);
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    // _write takes an unsigned count and returns an int, so data goes in chunks of at most 1 GiB:
    // 3 GiB takes three calls.
    size_t chunk = std::min<size_t>(bytes.size() - written, 1u << 30);
    int n = _write(fd, bytes.data() + written, static_cast<unsigned>(chunk));
    // A zero-byte write counts as failure; otherwise the loop could spin forever.
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

bool CloseFile(int fd) { return _close(fd) == 0; }

bool FillSecureRandom(unsigned char* bytes, size_t size, std::string& error) {
  NTSTATUS status = BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status == 0) return true;
  // The NTSTATUS value goes into the message as eight hex digits.
  error = fmt::format("код ошибки системы 0x{:08X}", static_cast<unsigned long>(status));
  return false;
}

}  // namespace vorn::platform
