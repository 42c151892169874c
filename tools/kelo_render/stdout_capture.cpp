/*
 * Points the stdout descriptor at a temporary file, then restores it and replays the text while a
 * log reads its lines.
 */
#include "stdout_capture.h"

#include <unistd.h>

#include <string>

#include "library_log.h"

bool StdoutCapture::Start() {
  if (held_) return true;
  // Text buffered earlier must still reach the real output.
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

void StdoutCapture::Stop(CallLog* log) {
  if (!held_) return;
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  saved_ = -1;
  // The writes left the shared file offset at the end.
  std::rewind(held_);
  // Kept across chunks, since a line may span two.
  std::string line;  // the head of the line being passed
  char chunk[64 * 1024];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, held_)) > 0;) {
    std::fwrite(chunk, 1, n, stdout);
    for (size_t at = 0; log && at < n; ++at) {
      if (chunk[at] == '\n') {
        log->Read(line);
        line.clear();
      } else if (line.size() < kReadLineBytes) {
        line += chunk[at];
      }
    }
  }
  // A last line without a newline.
  if (log && !line.empty()) log->Read(line);
  std::fclose(held_);
  held_ = nullptr;
  std::fflush(stdout);
}
