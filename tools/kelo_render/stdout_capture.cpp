#include "stdout_capture.h"

#include <unistd.h>

bool StdoutCapture::Start() {
  if (held_) return true;
  std::fflush(stdout);
  held_ = std::tmpfile();
  saved_ = held_ ? dup(STDOUT_FILENO) : -1;
  if (saved_ < 0 || dup2(fileno(held_), STDOUT_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    if (held_) std::fclose(held_);
    held_ = nullptr;
    saved_ = -1;
    return false;
  }
  return true;
}

std::string StdoutCapture::Stop() {
  if (!held_) return {};
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  saved_ = -1;
  std::string text;
  std::rewind(held_);
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, held_)) > 0;) text.append(chunk, n);
  std::fclose(held_);
  held_ = nullptr;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return text;
}
