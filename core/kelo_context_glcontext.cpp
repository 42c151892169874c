// The context object's wrappers of the library's own GL context.
#include "core/glcontext/gl_context.h"
#include "core/kelo_context.h"
#include "utils/log.h"

// Manages the one GL context the object holds, from InitGLContext to destroyInnerGLContext.
// Initialising again destroys the earlier context first, and succeeds only if the new one gives a
// non-null handle. While none is held, getInnerGLContext gives null, makeCurrent and
// destroyInnerGLContext log and return false, and makeLast does nothing.
bool KeloContext::InitGLContext(void* shared) {
  KLOGD(LOG_MODULE_PIPE, "InitGLContext(ctx:{})", shared);
  if (m_inner_gl_context) destroyContext(m_inner_gl_context);
  m_inner_gl_context = createGLContext(shared);
  void* inner = getInnerGLContext();
  KLOGD(LOG_MODULE_PIPE, "InitGLContext(ctx:{})->{}", shared, inner);
  return inner != nullptr;
}

void* KeloContext::getInnerGLContext() const {
  return m_inner_gl_context ? m_inner_gl_context->getCurrent() : nullptr;
}

bool KeloContext::makeCurrent() {
  if (m_inner_gl_context) return m_inner_gl_context->makeCurrent();
  KLOGD(LOG_MODULE_PIPE, "inner gl context not init yet.");
  return false;
}

void KeloContext::makeLast() {
  if (m_inner_gl_context) m_inner_gl_context->makeLast();
}

bool KeloContext::destroyInnerGLContext() {
  if (!m_inner_gl_context) {
    KLOGD(LOG_MODULE_PIPE, "inner gl context not init yet.");
    return false;
  }
  destroyContext(m_inner_gl_context);
  // Cleared so that a second call returns false instead of destroying the context twice.
  m_inner_gl_context = nullptr;
  return true;
}

void* KeloContext::CurrentGLContext() { return CurrentContext(); }
