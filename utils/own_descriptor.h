// A descriptor the library opened and holds, known by what it named when it was opened: a host
// may close descriptors it did not open (a clean-up of inherited ones) and get the number again
// for a file of its own, which the library must then neither use nor close. Each use checks the
// number still names what was opened; one that does not is given up, never closed.
#pragma once

#include <sys/types.h>

namespace kelo {

// What a descriptor names: its device and inode, and for a pidfd the process it names (all
// pidfds share one inode on kernels before 6.9). Empty for a closed number.
struct DescriptorIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  pid_t pid = 0;

  bool empty() const { return inode == 0; }
  // The same file, and the same process where both know it.
  bool Names(const DescriptorIdentity& other) const {
    return device == other.device && inode == other.inode && (pid == 0 || other.pid == 0 || pid == other.pid);
  }
};

// What fd names now; a pidfd's process where /proc tells it. Only system calls that are safe in
// a child forked from a threaded process.
DescriptorIdentity IdentityOf(int fd, bool pidfd = false);

class OwnDescriptor {
 public:
  OwnDescriptor() = default;
  // Takes fd (-1 for none) and what it names now.
  explicit OwnDescriptor(int fd, bool pidfd = false);
  ~OwnDescriptor() { Close(); }
  OwnDescriptor(OwnDescriptor&& other) noexcept;
  OwnDescriptor& operator=(OwnDescriptor&& other) noexcept;
  OwnDescriptor(const OwnDescriptor&) = delete;
  OwnDescriptor& operator=(const OwnDescriptor&) = delete;

  // The number, whatever it names now: for the calls that follow a check.
  int get() const { return fd_; }
  bool held() const { return fd_ >= 0; }
  const DescriptorIdentity& identity() const { return identity_; }
  // Whether the number still names what was opened.
  bool Ours() const;
  // Closes it where it is still its own; forgets it either way.
  void Close();
  // Forgets it without closing it: the number is another's now.
  void GiveUp() { fd_ = -1; }

 private:
  int fd_ = -1;
  bool pidfd_ = false;
  DescriptorIdentity identity_;
};

}  // namespace kelo
