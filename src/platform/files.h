#pragma once
// The few file-system calls whose form differs between Windows and POSIX systems. Paths are
// std::filesystem paths, so names beyond ASCII work on both (wide-character calls on Windows).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorn::platform {

// True only when the status query reports the path missing; any other failure counts as
// existing.
bool PathMissing(const std::filesystem::path& path);
// Creates one folder, mode 0755 where modes exist. Failures are left to later steps.
void CreateFolder(const std::filesystem::path& path);
// Creates `path` for writing, refusing when it exists already (mode `mode` where modes
// exist, never inherited by child processes). The descriptor, or -1 with errno set.
int CreateNewFile(const std::filesystem::path& path, int mode);
// Writes all of `bytes`; false on failure (errno set).
bool WriteAll(int fd, std::string_view bytes);
// False when closing reports a failure (errno set).
bool CloseFile(int fd);
// What tells one version of a file from another without reading it: the device and file
// number (another file put in its place), the size and the modification time.
struct FileStamp {
  uint64_t device = 0;
  uint64_t file = 0;
  int64_t size = -1;
  int64_t modified_ns = 0;  // since the epoch
  bool directory = false;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of `path`; false with `error` an errno value when there is none (ENOENT...).
bool StampOf(const std::filesystem::path& path, FileStamp& stamp, int& error);

// Fills `bytes` from the system's cryptographically secure random source; on failure
// returns false and describes the failure in `error`.
bool FillSecureRandom(unsigned char* bytes, size_t size, std::string& error);

}  // namespace vorn::platform
