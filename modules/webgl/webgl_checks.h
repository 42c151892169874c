// Checks the gl object makes before a GL call: a loaded entry point, and the byte counts GL
// would read or write against the data a script handed in. A failed check throws, and the
// binding turns it into a script error of the calling script.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/webgl_args.h"

namespace kelo::webgl {

class WebGLError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void MissingEntryPoint(const char* name);
[[noreturn]] void Refuse(const char* method, const std::string& why);

// Refuses a texture or renderbuffer size the context cannot hold (a side of 0 or less, or above
// GL_MAX_TEXTURE_SIZE for that level) before GL sees it: some drivers abort on such sizes.
void CheckTextureSize(const char* method, int32_t width, int32_t height, int32_t level);
void CheckRenderbufferSize(const char* method, int32_t width, int32_t height);

// Bytes of one pixel of format and type; 0 for a pair the gl object does not know.
uint64_t PixelBytes(uint32_t format, uint32_t type);

// Direction of a pixel transfer: which pixel-store state applies.
enum class PixelDirection { Unpack, Pack };

// Bytes GL touches for a width x height transfer under the current pixel-store state; -1 when
// the format and type are unknown. 0 for an empty or negative size (GL reads nothing then).
int64_t PixelTransferBytes(PixelDirection direction, uint32_t format, uint32_t type, int32_t width, int32_t height);

// True when a pixel buffer is bound for that direction (a data address is then an offset).
bool PixelBufferBound(PixelDirection direction);

// The byte range [offset, offset + length) of data named by a typed-array element offset and
// count, checked against the data; count absent means "to the end".
struct ByteRange {
  const uint8_t* data = nullptr;
  uint64_t bytes = 0;
};
ByteRange SourceRange(const char* method, const ScriptData& data, const OptionalCount& srcOffset,
                      const OptionalCount& length);

}  // namespace kelo::webgl

// Throws a script error when the context did not load the entry point (2.1 contexts lack some).
// Refused as well for code of an item the library is not working for (item_gl_ledger.h).
#define KELO_NEED_GL(fn)                                          \
  do {                                                            \
    ::kelo::webgl::NeedCallerAtWork(#fn);                         \
    if (!glad_##fn) ::kelo::webgl::MissingEntryPoint(#fn);        \
  } while (0)
