// The AI library's named profiling timer around a warp programme, stopped on every way out.
#pragma once

#include "vivazur.h"

namespace kelo::face_warp {

class ProfileTimer {
 public:
  explicit ProfileTimer(const char* name) : name_(name) { VKAI_StackTimeProfileStart(name_); }
  ~ProfileTimer() { VKAI_StackTimeProfileStop(name_); }
  ProfileTimer(const ProfileTimer&) = delete;
  ProfileTimer& operator=(const ProfileTimer&) = delete;

 private:
  const char* name_;
};

}  // namespace kelo::face_warp
