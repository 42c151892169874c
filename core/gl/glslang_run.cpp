#include "core/gl/glslang_run.h"

#include <glslang/Public/ShaderLang.h>
#include <pthread.h>

#include <cstddef>

#include "script/script_recursion.h"

namespace kelo {
namespace {

// glslang's parser takes tens of KiB of stack, and its walks recurse once a level of its tree and
// of structures within structures: a thread of this much holds any text within the reader's
// bounds, and the caller's own thread does where this much of it is left.
constexpr size_t kGlslangStack = size_t{16} << 20;
constexpr size_t kStackToParseHere = size_t{2} << 20;

}  // namespace

bool GlslangStarted() {
  static const bool started = glslang::InitializeProcess();
  return started;
}

const TBuiltInResource& GlslangResources() {
  static const TBuiltInResource resources = [] {
    TBuiltInResource r = *GetDefaultResources();
    r.limits = {true, true, true, true, true, true, true, true, true};
    return r;
  }();
  return resources;
}

bool RunOnGlslangStack(void* (*job)(void*), void* data) {
  if (StackLeft() >= kStackToParseHere) {
    job(data);
    return true;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kGlslangStack);
  pthread_t thread;
  const int made = pthread_create(&thread, &attributes, job, data);
  pthread_attr_destroy(&attributes);
  if (made != 0) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace kelo
