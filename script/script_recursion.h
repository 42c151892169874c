// How deep a script may recurse through the engine's native code: calls that pass through C (a
// Proxy trap, a getter, toString, a callback of a built-in or library function), the compiler,
// JSON and regular expressions. Past a limit the engine stops the script with a RangeError,
// logged like any script error, and the frame goes on. The limits keep the deepest such script
// within a render thread of kRenderThreadStack (measured on the release build, with room for a GL
// draw at the deepest level); the copied duk_config.h takes them from here. A native stack check
// backs them: on a smaller stack, or where frames are larger (sanitizer builds), a script is
// stopped once less than kNativeStackReserve of its thread's stack is left.
#pragma once

#include <cstddef>

#include "utils/count_limits.h"
#include "utils/thread_stack.h"

namespace kelo {

// Nested calls through C: up to about 1 KiB of stack each.
inline constexpr int kNativeCallDepthLimit = 150;
// Nested expressions, blocks and functions in script text (about 250 bytes each, and up to
// three times that in sanitizer builds, where the compiler has no stack check).
inline constexpr int kCompilerDepthLimit = 250;
// Nested arrays and objects in JSON.parse and CBOR.decode: the one nesting limit of every reader of
// nested data a script or a package hands the library.
inline constexpr int kJsonDepthLimit = kMaxNestingDepth;
// Nested arrays and objects the engine's writers follow (JSON.stringify, Duktape.enc, CBOR.encode)
// in what a script built itself (an undo history, a path, a menu): set by the stack each level
// takes, measured in every tree (tests/script/writer_depth_test.cpp), so that the deepest fits in
// what a script's call leaves of its thread's stack. JSON.stringify's 140 bytes a level on the
// release and ThreadSanitizer builds, 270 under AddressSanitizer (CBOR.encode less), give 1,000
// levels 140 KiB of the 192 KiB a render thread leaves (about 1,400 would fit).
inline constexpr int kWriterDepthLimit = 1000;
// Nested groups in a regular expression's text, and the matcher's backtracking depth (several
// levels per character a quantified group matches).
inline constexpr int kRegExpCompilerDepthLimit = 500;
inline constexpr int kRegExpMatchDepthLimit = 1000;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr size_t kNativeStackReserve = 128 * 1024;
#else
// One more level, a GL draw or the error's own construction.
inline constexpr size_t kNativeStackReserve = 64 * 1024;
#endif

// Bytes of stack this thread has below the caller's frame; 0 where that is not known (a thread
// running on a stack of its own making).
size_t StackLeft();

}  // namespace kelo

// The engine's native stack check: true once the calling thread has less than
// kNativeStackReserve of stack left.
extern "C" int kelo_native_stack_exhausted(void);
