// The small GL calls the state classes share.
#pragma once

#include "core/gl/gl_api.h"

namespace kelo {

inline GLint GLInteger(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

inline void GLSetEnabled(GLenum cap, bool on) {
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

}  // namespace kelo
