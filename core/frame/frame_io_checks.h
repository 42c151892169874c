// Whether the library can read the host's input and write its output: the one rule that every
// frame call applies before anything of its frame runs, and that input and output conversion
// apply again for their own callers. A refusal is one error line "{who}: {why} ({in|out}_format N)".
#pragma once

#include <array>

namespace kelo {

// The input (in_format, in_ptr) of a width x height frame: a known format, a record where the
// format reads one, texture names that name textures of the current context, planes and strides
// that hold the frame.
bool InputReadable(const char* who, int in_format, const void* in_ptr, int width, int height);

// The size output conversion delivers a width x height frame at: turned by the output matrix.
std::array<int, 2> OutputSize(int width, int height);

// The output (out_format, out_ptr) of a frame that output conversion is handed at width x height:
// a format that has an output (FRAME_FORMAT_NONE asks for none), a buffer or record where the
// format writes one, planes and strides that hold the turned frame, a pixel-pack buffer that holds
// what a host-output mode reads into it, host render-target names that name GL objects (the
// texture one of its own, never 0).
bool OutputWritable(const char* who, int out_format, const void* out_ptr, int width, int height);

}  // namespace kelo
