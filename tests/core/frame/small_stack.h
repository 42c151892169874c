// Runs a test's frames on a thread of a given stack size, the test's GL context current there: the
// library asks for 256 KiB of the threads that call it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "script/script_recursion.h"
#include "support/egl_context.h"
#include "support/thread_stack.h"

namespace kelo::test {

// Runs fn on a thread with a stack of `stack` bytes, the test's GL context current there.
inline void OnStack(EglContext& egl, size_t stack, const std::function<void()>& fn) {
  eglMakeCurrent(egl.display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  OnThreadStack(stack, [&] {
    EXPECT_TRUE(egl.MakeCurrent());
    fn();
    eglMakeCurrent(egl.display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  });
  ASSERT_TRUE(egl.MakeCurrent());
}

}  // namespace kelo::test
