// Headless EGL contexts on Mesa's surfaceless platform, for tests.
#pragma once

#include <EGL/egl.h>

#include <string>

namespace kelo::test {

enum class GLVariant {
  Compat33,  // 3.3 compatibility: the main context
  GL21,      // 2.1, only in a process whose main forced Mesa down before EGL started
  Core33,    // 3.3 core profile
};

const char* VariantName(GLVariant v);

class EglContext {
 public:
  EglContext() = default;
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  // Creates the context and makes it current; on failure returns false with the EGL error in error().
  bool Create(GLVariant variant);
  bool MakeCurrent();
  void Destroy();

  EGLDisplay display() const { return display_; }
  EGLContext context() const { return context_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const char* what);

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  std::string error_;
};

std::string EglErrorName(EGLint code);

}  // namespace kelo::test
