/*
 * Ties a descriptor number to the device and inode fstat reports, and for a pidfd to its process.
 * An OwnDescriptor records these when it takes the number, and Ours reads them again to compare.
 * Close, which destruction and move assignment go through, closes the number only while they
 * match.
 */
#include "utils/own_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kelo {
namespace {

constexpr char kPidField[] = "\nPid:";

// The process a pidfd names, from its fdinfo: 0 where /proc cannot tell (a sandbox without it),
// and the device and inode then decide alone.
pid_t PidOfPidfd(int fd) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
  const int info = open(path, O_RDONLY | O_CLOEXEC);
  if (info < 0) return 0;
  char text[512];
  const ssize_t n = read(info, text, sizeof text - 1);
  close(info);
  if (n <= 0) return 0;
  text[n] = '\0';
  // The newline that begins kPidField ties the match to the start of a line.
  const char* field = std::strstr(text, kPidField);
  return field ? pid_t(std::strtol(field + sizeof kPidField - 1, nullptr, 10)) : 0;
}

}  // namespace

DescriptorIdentity IdentityOf(int fd, bool pidfd) {
  struct stat s {};
  if (fd < 0 || fstat(fd, &s) != 0) return {};
  return {s.st_dev, s.st_ino, pidfd ? PidOfPidfd(fd) : 0};
}

OwnDescriptor::OwnDescriptor(int fd, bool pidfd) : fd_(fd), pidfd_(pidfd), identity_(IdentityOf(fd, pidfd)) {}

// The source is left at -1, so its destructor closes nothing.
OwnDescriptor::OwnDescriptor(OwnDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pidfd_(other.pidfd_), identity_(other.identity_) {}

OwnDescriptor& OwnDescriptor::operator=(OwnDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    pidfd_ = other.pidfd_;
    identity_ = other.identity_;
  }
  return *this;
}

bool OwnDescriptor::Ours() const {
  // An empty recorded identity must be ruled out first, since two empty ones would match each
  // other.
  return fd_ >= 0 && !identity_.empty() && identity_.Names(IdentityOf(fd_, pidfd_));
}

void OwnDescriptor::Close() {
  if (Ours()) close(fd_);
  fd_ = -1;
}

}  // namespace kelo
