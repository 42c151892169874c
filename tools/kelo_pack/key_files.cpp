#include "key_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

namespace kelo::pack {
namespace {

[[noreturn]] void CannotWrite(const std::string& path, int error) {
  throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

bool WriteAll(int fd, const Bytes& bytes) {
  const unsigned char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// Creates path (never through a link: O_EXCL) with its mode, writes it whole and flushes it to
// the disk; 0, or the reason, the file then gone.
int WriteFlushed(const std::string& path, const Bytes& bytes, FileAccess access) {
  constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
  constexpr mode_t kAnyone = kOwnerOnly | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;  // less the umask
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        access == FileAccess::kOwnerOnly ? kOwnerOnly : kAnyone);
  if (fd < 0) return errno;
  // The umask may have taken bits of an owner-only file's mode.
  int error = (access != FileAccess::kOwnerOnly || ::fchmod(fd, kOwnerOnly) == 0) && WriteAll(fd, bytes) &&
                      ::fsync(fd) == 0
                  ? 0
                  : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

// A rename is on the disk once its folder is flushed.
int FlushFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// A name beside path that no other run of the tool takes.
std::string Beside(const std::string& path, const char* what) {
  static unsigned serial = 0;
  return path + "." + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

// One file's way into place: its new bytes under a name of their own, the old file moved aside
// under another until every new file is in place.
struct Step {
  std::string target, fresh, aside;
  bool existed = false, written = false, moved_aside = false, placed = false;
};

// Every step taken so far undone, latest first: each path as it was before.
void Undo(std::vector<Step>& steps) {
  for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
    if (s->placed && !s->moved_aside) ::unlink(s->target.c_str());
    if (s->moved_aside) std::rename(s->aside.c_str(), s->target.c_str());
    if (s->written && !s->placed) ::unlink(s->fresh.c_str());
  }
}

}  // namespace

void WriteKeyFiles(const std::vector<KeyFile>& files, bool replace) {
  std::vector<Step> steps(files.size());
  // Every path is looked at before anything is written.
  for (size_t i = 0; i < files.size(); ++i) {
    Step& s = steps[i];
    s.target = files[i].path.string();
    struct stat st;
    if (::lstat(s.target.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) CannotWrite(s.target, EISDIR);
      // Replacing a key loses what every package sealed or signed with it needs.
      if (!replace) throw std::runtime_error(s.target + " exists: keygen replaces a key file only with --force");
      s.existed = true;
    } else if (errno != ENOENT) {
      CannotWrite(s.target, errno);
    }
  }
  const auto fail = [&steps](const std::string& path, int error) {
    Undo(steps);
    CannotWrite(path, error);
  };
  for (size_t i = 0; i < files.size(); ++i) {
    Step& s = steps[i];
    s.fresh = Beside(s.target, "new");
    if (const int error = WriteFlushed(s.fresh, files[i].bytes, files[i].access)) fail(s.target, error);
    s.written = true;
  }
  // The old files aside first: one that cannot be moved (an immutable file) stops all before any
  // new file is in place.
  for (Step& s : steps) {
    if (!s.existed) continue;
    s.aside = Beside(s.target, "old");
    if (std::rename(s.target.c_str(), s.aside.c_str()) != 0) fail(s.target, errno);
    s.moved_aside = true;
  }
  std::set<std::filesystem::path> folders;
  for (size_t i = 0; i < files.size(); ++i) {
    Step& s = steps[i];
    if (std::rename(s.fresh.c_str(), s.target.c_str()) != 0) fail(s.target, errno);
    s.placed = true;
    folders.insert(files[i].path.parent_path());
  }
  for (const std::filesystem::path& folder : folders)
    if (const int error = FlushFolder(folder)) fail(folder.empty() ? "." : folder.string(), error);
  for (const Step& s : steps)
    if (s.moved_aside) ::unlink(s.aside.c_str());
}

}  // namespace kelo::pack
