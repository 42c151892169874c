#include "file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason) {
  if (IsFolder(path)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  OpenFile in(std::fopen(path.c_str(), "rb"));
  if (!in) {
    reason = std::strerror(errno);
    return false;
  }
  bytes.clear();
  unsigned char chunk[1 << 16];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(in.get())) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& reason) {
  OpenFile out(std::fopen(path.c_str(), "wb"));
  if (!out || std::fwrite(data, 1, size, out.get()) != size || std::fflush(out.get()) != 0 ||
      std::fclose(out.release()) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteOwnerOnlyFile(const std::string& path, const void* data, size_t size, bool replace, std::string& reason) {
  constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), kOwnerOnly);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // A replaced file keeps its old mode, and the umask may have taken bits of a new one.
  bool written = ::fchmod(fd, kOwnerOnly) == 0;
  const char* p = static_cast<const char*>(data);
  while (written && size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (!written) break;
    p += n;
    size -= size_t(n);
  }
  if (!written) reason = std::strerror(errno);
  if (::close(fd) != 0 && written) {
    reason = std::strerror(errno);
    written = false;
  }
  return written;
}
