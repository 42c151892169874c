// The library's own GL context: one that shares objects with the host's. GLContext is the
// platform-neutral base; createGLContext is the one place that picks the platform's class.
#pragma once

class GLContext {
 public:
  GLContext() = default;
  virtual ~GLContext() = default;
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  virtual bool makeCurrent() { return false; }
  virtual void makeLast() {}
  // The platform handle of the inner context, null without one.
  virtual void* getCurrent() { return nullptr; }
};

// A new context sharing `shared` (the host's platform context, may be null); the caller owns it.
GLContext* createGLContext(void* shared);
// Destroys a context made by createGLContext; false for null.
bool destroyContext(GLContext* context);
// The platform context current on the calling thread, null when none.
void* CurrentContext();
