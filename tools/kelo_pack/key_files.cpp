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
  errno = 0;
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
int WriteFlushed(const std::string& path, const Bytes& bytes, FileAccess access, const KeygenStep& step) {
  constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
  constexpr mode_t kAnyone = kOwnerOnly | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;  // less the umask
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        access == FileAccess::kOwnerOnly ? kOwnerOnly : kAnyone);
  if (fd < 0) return errno;
  // The umask may have taken bits of an owner-only file's mode.
  int error = access != FileAccess::kOwnerOnly || ::fchmod(fd, kOwnerOnly) == 0 ? 0 : errno;
  if (error == 0) {
    step("write " + path);
    if (!WriteAll(fd, bytes)) error = errno != 0 ? errno : EIO;
  }
  if (error == 0) {
    step("fsync " + path);
    if (::fsync(fd) != 0) error = errno;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

// A rename is on the disk once its folder is flushed.
int FlushFolder(const std::string& folder, const KeygenStep& step) {
  step("fsync " + folder);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int Rename(const std::string& from, const std::string& to, const KeygenStep& step) {
  step("rename " + from + " to " + to);
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool Exists(const std::string& path, struct stat* st = nullptr) {
  struct stat own;
  return ::lstat(path.c_str(), st ? st : &own) == 0;
}

std::string Joined(const std::vector<std::string>& parts, const char* between) {
  std::string all;
  for (const std::string& part : parts) all += (all.empty() ? "" : between) + part;
  return all;
}

// What a run stopped midway left beside the files, said in one line with what to do; empty when it
// left nothing. Once no new name is left and every file is in place, the run put all the new keys
// in place and only the old ones it moved aside are left.
std::string LeftBehind(const std::vector<KeyFile>& files) {
  std::vector<std::string> targets, olds, described;
  bool any_new = false, all_in_place = true;
  for (const KeyFile& file : files) {
    const std::string target = file.path.string();
    targets.push_back(target);
    all_in_place = all_in_place && Exists(target);
    if (const std::string old = OldName(target); Exists(old)) {
      olds.push_back(old);
      described.push_back(old + " (the old " + target + ")");
    }
    struct stat st;
    if (const std::string fresh = NewName(target); Exists(fresh, &st)) {
      any_new = true;
      const bool whole = S_ISREG(st.st_mode) && size_t(st.st_size) == file.bytes.size();
      described.push_back(fresh + (whole ? " (a new " : " (part of a new ") + target + ")");
    }
  }
  if (described.empty()) return "";
  const std::string set = Joined(targets, " and ");
  if (!any_new && all_in_place)
    return "keygen put new keys at " + set + " and left the old ones as " + Joined(olds, ", ") +
           ": remove them once nothing needs the old keys, then run keygen again";
  return "keygen stopped before it finished with " + set + " and left " + Joined(described, ", ") +
         ": rename the old keys back, or the whole new ones into place, remove the rest, then run keygen again";
}

// One file's way into place: its new bytes under a name of their own, the old file moved aside
// under another until every new file is in place.
struct Step {
  std::string target, fresh, aside;
  bool existed = false, written = false, moved_aside = false, placed = false;
};

// Every step taken so far undone: each path as it was before.
void Undo(std::vector<Step>& steps) {
  for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
    if (s->placed && !s->moved_aside) ::unlink(s->target.c_str());
    if (s->moved_aside) std::rename(s->aside.c_str(), s->target.c_str());
    if (s->written && !s->placed) ::unlink(s->fresh.c_str());
  }
}

}  // namespace

std::string NewName(const std::string& path) { return path + ".new" + kKeygenSuffix; }
std::string OldName(const std::string& path) { return path + ".old" + kKeygenSuffix; }

void WriteKeyFiles(const std::vector<KeyFile>& files, bool replace, const KeygenStep& on_step) {
  const KeygenStep step = on_step ? on_step : [](const std::string&) {};
  if (const std::string left = LeftBehind(files); !left.empty()) throw std::runtime_error(left);
  // Public keys first and secrets last in every phase: until the last rename no new secret is in
  // place, and the old secret is the last removed.
  std::vector<Step> steps;
  std::vector<const KeyFile*> sources;
  for (const FileAccess access : {FileAccess::kAnyone, FileAccess::kOwnerOnly})
    for (const KeyFile& file : files)
      if (file.access == access) sources.push_back(&file);
  steps.resize(sources.size());
  // Every path is looked at before anything is written, in the order given.
  for (const KeyFile& file : files) {
    const std::string target = file.path.string();
    struct stat st;
    if (Exists(target, &st)) {
      if (S_ISDIR(st.st_mode)) CannotWrite(target, EISDIR);
      // Replacing a key loses what every package sealed or signed with it needs.
      if (!replace) throw std::runtime_error(target + " exists: keygen replaces a key file only with --force");
    } else if (errno != ENOENT) {
      CannotWrite(target, errno);
    }
  }
  const auto fail = [&steps](const std::string& path, int error) {
    Undo(steps);
    CannotWrite(path, error);
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    Step& s = steps[i];
    s.target = sources[i]->path.string();
    s.existed = Exists(s.target);
    s.fresh = NewName(s.target);
    if (const int error = WriteFlushed(s.fresh, sources[i]->bytes, sources[i]->access, step)) fail(s.target, error);
    s.written = true;
  }
  // The old files aside first: one that cannot be moved (an immutable file) stops all before any
  // new file is in place.
  for (Step& s : steps) {
    if (!s.existed) continue;
    s.aside = OldName(s.target);
    if (const int error = Rename(s.target, s.aside, step)) fail(s.target, error);
    s.moved_aside = true;
  }
  std::set<std::string> folders;
  for (size_t i = 0; i < steps.size(); ++i) {
    Step& s = steps[i];
    if (const int error = Rename(s.fresh, s.target, step)) fail(s.target, error);
    s.placed = true;
    const std::filesystem::path folder = sources[i]->path.parent_path();
    folders.insert(folder.empty() ? "." : folder.string());
  }
  for (const std::string& folder : folders)
    if (const int error = FlushFolder(folder, step)) fail(folder, error);
  for (const Step& s : steps) {
    if (!s.moved_aside) continue;
    step("remove " + s.aside);
    ::unlink(s.aside.c_str());
  }
}

}  // namespace kelo::pack
