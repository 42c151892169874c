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

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// Creates path (never through a link: O_EXCL), gives it its mode and writes it whole.
bool WriteCreated(const std::string& path, const void* data, size_t size, FileAccess access, std::string& reason) {
  constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
  constexpr mode_t kAnyone = kOwnerOnly | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;  // less the umask
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        access == FileAccess::kOwnerOnly ? kOwnerOnly : kAnyone);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // The umask may have taken bits of an owner-only file's mode.
  bool written = (access != FileAccess::kOwnerOnly || ::fchmod(fd, kOwnerOnly) == 0) && WriteAll(fd, data, size);
  if (!written) reason = std::strerror(errno);
  if (::close(fd) != 0 && written) {
    reason = std::strerror(errno);
    written = false;
  }
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace

bool WriteNewFile(const std::string& path, const void* data, size_t size, FileAccess access, bool replace,
                  std::string& reason) {
  if (!replace) return WriteCreated(path, data, size, access, reason);
  // A new file beside it renamed over the name: a link there is replaced itself, and what it
  // points to stays as it was.
  static unsigned serial = 0;
  const std::string fresh = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  if (!WriteCreated(fresh, data, size, access, reason)) return false;
  if (std::rename(fresh.c_str(), path.c_str()) != 0) {
    reason = std::strerror(errno);
    ::unlink(fresh.c_str());
    return false;
  }
  return true;
}
