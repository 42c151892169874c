// Process-wide GL capability flags, set by the capability probe of the host's context or by the host.
#pragma once

namespace kelo {

extern bool IS_GL_EXTENSION_INIT;
extern bool IS_OPENGL_3;
extern bool UNUSE_UNIFORM_BUFFER;
extern bool FORCE_USE_GL2;
extern bool IS_SUPPORT_EXT_SHADER_TEXTURE_LOD;
extern bool IS_SUPPORT_ARB_SHADER_TEXTURE_LOD;
extern bool IS_SUPPORT_PBO;
extern bool USE_PBO;
// A core-profile context: draws need a vertex array of their own and buffer-backed
// arrays, and legacy GLSL needs a version line and defines.
extern bool IS_CORE_PROFILE;

// Reads the loaded GL version and the extension string once per GL context.
void initialGLExtentions();

// The host's context is gone (device loss): the entry points are loaded again and the flags read
// again from the next context, which may be of another version or profile.
void ForgetGLContext();

// What vkSetForceUseGL2 does with a non-zero argument; cannot be undone.
void ForceUseGL2();

}  // namespace kelo

// True only while a safe device-loss or GL release runs: GL names are forgotten, not deleted.
extern bool IS_SAFE_RELEASE;
