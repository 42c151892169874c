// Returns the process-wide GL flags to their load-time values, so one test process can
// probe several situations.
#pragma once

#include "core/gl/gl_capabilities.h"

namespace kelo::test {

inline void ResetGLFlags() {
  IS_GL_EXTENSION_INIT = false;
  IS_OPENGL_3 = false;
  UNUSE_UNIFORM_BUFFER = false;
  FORCE_USE_GL2 = false;
  IS_SUPPORT_EXT_SHADER_TEXTURE_LOD = false;
  IS_SUPPORT_ARB_SHADER_TEXTURE_LOD = false;
  IS_SUPPORT_PBO = false;
  USE_PBO = false;
  IS_CORE_PROFILE = false;
}

}  // namespace kelo::test
