// The trial process's headless context: of the kind the host's is (API, version, profile), on the
// driver EGL gives without a window (Mesa's surfaceless platform, else the default display with a
// small pbuffer).
#pragma once

#include <EGL/egl.h>

#include <string>

#include "core/gl/shader_trial_protocol.h"
#include "trial_gl.h"

namespace trial {

using kelo::trial::ContextKind;

class TrialContext {
 public:
  // Makes the context current; false with why.
  bool Create(const ContextKind& kind, std::string& why);
  // The driver's GL_VENDOR, GL_RENDERER and GL_VERSION, each ended by '\n'.
  std::string Identity() const;
  const GL& gl() const { return gl_; }

 private:
  bool OpenDisplay(std::string& why);

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  GL gl_;
};

}  // namespace trial
