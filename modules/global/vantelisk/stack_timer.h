// A named profiling timer of the AI library, stopped on every way out of its scope.
#pragma once

#include "vivazur.h"

namespace kelo {

class StackTimer {
 public:
  explicit StackTimer(const char* name) : name_(name) { VKAI_StackTimeProfileStart(name_); }
  ~StackTimer() { VKAI_StackTimeProfileStop(name_); }
  StackTimer(const StackTimer&) = delete;
  StackTimer& operator=(const StackTimer&) = delete;

 private:
  const char* name_;
};

}  // namespace kelo
