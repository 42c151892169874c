// kelo-render's GL: an OpenGL 3.3 compatibility, 3.3 core-profile or 2.1 context on Mesa's surfaceless EGL
// platform, with no surface (the library renders into its own framebuffers). Current while the object lives.
#pragma once

#include <EGL/egl.h>

#include <string>

class HeadlessGL {
 public:
  HeadlessGL() = default;
  ~HeadlessGL();
  HeadlessGL(const HeadlessGL&) = delete;
  HeadlessGL& operator=(const HeadlessGL&) = delete;

  enum class Variant { Compat33, Core33, GL21 };

  // Makes the context current on this thread; false with the failing step in error().
  bool Create(Variant variant = Variant::Compat33);
  const std::string& error() const { return error_; }

 private:
  bool Fail(const char* step);

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  std::string error_;
};
