// glslang, the reference GLSL front end, run over an item's or a package's shader text: its
// process-wide set-up made once, and its work on a stack deep enough for any text within the
// reader's bounds (core/gl/shader_text_reader.h), so the caller's own stack may be small.
#pragma once

#include <glslang/Public/ResourceLimits.h>

namespace kelo {

// Whether glslang's process-wide state could be set up (once, at the first call).
bool GlslangStarted();

// The resources glslang reads texts against: its defaults with no limit checked.
const TBuiltInResource& GlslangResources();

// Runs job(data) on the caller's thread where enough of its stack is left, else on a thread of
// its own with a stack for the deepest tree such text gives; false when there was no such thread
// to be had, and the job did not run.
bool RunOnGlslangStack(void* (*job)(void*), void* data);

}  // namespace kelo
