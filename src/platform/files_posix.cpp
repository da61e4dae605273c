/*
 * Provides the POSIX forms of the platform file calls as thin wrappers over stat, mkdir, open,
 * write, close and getrandom, reporting failures through errno or error text.
 */
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace vorn::platform {

bool PathMissing(const std::filesystem::path& path) {
  struct stat st;
  // Any other stat failure, such as EACCES, counts as present.
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

void CreateFolder(const std::filesystem::path& path) { ::mkdir(path.c_str(), 0755); }

bool StampOf(const std::filesystem::path& path, FileStamp& stamp, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  stamp.device = st.st_dev;
  stamp.file = st.st_ino;
  stamp.size = st.st_size;
  // Seconds and nanoseconds are combined into one count, so 2 s and 5 ns give 2000000005.
  stamp.modified_ns = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  stamp.directory = S_ISDIR(st.st_mode);
  return true;
}

int CreateNewFile(const std::filesystem::path& path, int mode) {
  // O_EXCL makes creation fail with EEXIST when the path exists, and O_CLOEXEC closes the
  // descriptor across exec.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried. A write of zero bytes counts as failure so that the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

bool CloseFile(int fd) { return ::close(fd) == 0; }

bool FillSecureRandom(unsigned char* bytes, size_t size, std::string& error) {
  size_t filled = 0;
  while (filled < size) {
    // getrandom may fill fewer bytes than asked, so the loop continues from the count already
    // filled; an interrupted call is retried.
    ssize_t n = ::getrandom(bytes + filled, size - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    filled += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vorn::platform
