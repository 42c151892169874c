// Standard output held back for a while and then passed on. The library logs to standard output,
// and some of what it finds (a colour that no draw call takes) it reports only there: kelo-render
// reads those lines while they pass.
#pragma once

#include <cstdio>

class CallLog;

class StdoutCapture {
 public:
  StdoutCapture() = default;
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture() { Stop(nullptr); }

  // Standard output goes to a temporary file from now on; false, and nothing held, when it cannot.
  bool Start();
  // Standard output back where it was and the held text written to it, a piece at a time, each of
  // its lines read by `log` (the first kReadLineBytes of it) as it passes.
  void Stop(CallLog* log);

 private:
  std::FILE* held_ = nullptr;
  int saved_ = -1;
};
