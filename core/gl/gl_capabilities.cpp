/*
 * Settles once per GL context which GL features are in use, and keeps the answers in process-wide
 * flags. The probe reads the loaded version, the profile and the extension string, so the entry
 * points must be loaded before it runs. IS_GL_EXTENSION_INIT then makes later calls return at
 * once, until ForgetGLContext clears it for the next context. A forced GL 2 outranks the version
 * read, whether it is asked for before or after the probe.
 */
#include "core/gl/gl_capabilities.h"

#include <cstring>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_loader.h"
#include "utils/log.h"

bool IS_SAFE_RELEASE = false;

namespace kelo {

bool IS_GL_EXTENSION_INIT = false;
bool IS_OPENGL_3 = false;
bool UNUSE_UNIFORM_BUFFER = false;
bool FORCE_USE_GL2 = false;
bool IS_SUPPORT_EXT_SHADER_TEXTURE_LOD = false;
bool IS_SUPPORT_ARB_SHADER_TEXTURE_LOD = false;
bool IS_SUPPORT_PBO = false;
bool USE_PBO = false;
bool IS_CORE_PROFILE = false;

// Sets the derived flags as well, so the choice also takes hold when the probe has already run.
void ForceUseGL2() {
  FORCE_USE_GL2 = true;
  IS_OPENGL_3 = false;
  UNUSE_UNIFORM_BUFFER = true;
}

namespace {

// The profile mask exists from GL 3.2 on, so a 3.1 context counts as not core without being asked.
void ProbeProfile() {
  IS_CORE_PROFILE = false;
  bool has_mask = GLVersion.major > 3 || (GLVersion.major == 3 && GLVersion.minor >= 2);
  if (!has_mask || !glad_glGetIntegerv) return;
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  glGetError();
  IS_CORE_PROFILE = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

struct ExtensionFlag {
  const char* name;
  bool* flag;
  bool gl2_only;
};

}  // namespace

void initialGLExtentions() {
  if (IS_GL_EXTENSION_INIT) return;
  KLOGI(LOG_MODULE_PIPE, "initialGLExtentions: glversion max = {}, min = {}", GLVersion.major, GLVersion.minor);
  if (GLVersion.major < 3) {
    UNUSE_UNIFORM_BUFFER = true;
    KLOGI(LOG_MODULE_PIPE, "initialGLExtentions: Use GL 2");
  } else {
    IS_OPENGL_3 = true;
    if (!FORCE_USE_GL2) {
      KLOGD(LOG_MODULE_PIPE, "initialGLExtentions: Use GL 3");
    } else {
      IS_OPENGL_3 = false;
      UNUSE_UNIFORM_BUFFER = true;
      KLOGD(LOG_MODULE_PIPE, "initialGLExtentions: Force Use GL 2");
    }
  }
  ProbeProfile();

  const char* extensions = glad_glGetString ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
  if (glad_glGetError) glGetError();  // a core profile refuses the query with GL_INVALID_ENUM
  // Without a string the probe still counts as done, or every later call would query again.
  if (!extensions) {
    IS_SUPPORT_EXT_SHADER_TEXTURE_LOD = false;
    IS_SUPPORT_ARB_SHADER_TEXTURE_LOD = false;
    IS_GL_EXTENSION_INIT = true;
    return;
  }
  const std::string copy(extensions);
  const ExtensionFlag table[] = {
      {"GL_EXT_shader_texture_lod", &IS_SUPPORT_EXT_SHADER_TEXTURE_LOD, true},
      {"GL_ARB_shader_texture_lod", &IS_SUPPORT_ARB_SHADER_TEXTURE_LOD, false},
      {"GL_ARB_pixel_buffer_object", &IS_SUPPORT_PBO, false},
  };
  for (const ExtensionFlag& e : table) {
    if (copy.find(e.name) == std::string::npos) continue;
    // On GL 3 such a flag stays false even when the driver lists the extension.
    if (e.gl2_only && IS_OPENGL_3) continue;
    *e.flag = true;
  }
  IS_GL_EXTENSION_INIT = true;
}

void ForgetGLContext() {
  ForgetLoadedGL();
  // What the probe read; the host's own choices (FORCE_USE_GL2, USE_PBO) stay.
  IS_GL_EXTENSION_INIT = false;
  IS_OPENGL_3 = false;
  // A forced GL 2 outlives the context, so uniform buffers stay off until the next probe too.
  UNUSE_UNIFORM_BUFFER = FORCE_USE_GL2;
  IS_CORE_PROFILE = false;
  IS_SUPPORT_EXT_SHADER_TEXTURE_LOD = false;
  IS_SUPPORT_ARB_SHADER_TEXTURE_LOD = false;
  IS_SUPPORT_PBO = false;
}

}  // namespace kelo
