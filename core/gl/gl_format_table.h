// The formats an item's textures and render targets may have: one table of (internal format,
// pixel format, type), WebGL 2's combinations and the two the library's own textures add, each one
// the driver stores in one layout whatever else is set. A draw's key (core/gl/shader_trial_state.h)
// reads a texture or target of a row as that row, and the shader trial makes its own with the same
// call, so the trial's is the host's byte for byte in layout. The gl object, and the library where
// it makes a texture of a package's choosing, accept only these rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kelo::formats {

// What a row may be made into, besides a texture level given pixels (texImage2D).
enum Use : uint8_t {
  kImage = 1u << 0,         // texImage2D and copyTexImage2D
  kColourTarget = 1u << 1,  // attached as a framebuffer's colour
  kDepthTarget = 1u << 2,   // attached as its depth or stencil
  kRenderbuffer = 1u << 3,  // renderbufferStorage
};

struct Row {
  uint32_t internal, format, type;
  // The sized format it is stored as: its own, or for a format of no size the one its pixels name
  // (GL_RGBA from GL_UNSIGNED_SHORT_4_4_4_4 is GL_RGBA4).
  uint32_t sized;
  uint8_t uses;
};

// Every row, in the table's order.
std::span<const Row> Rows();
// The row of a texImage2D's three arguments, null for none.
const Row* Find(uint32_t internal, uint32_t format, uint32_t type);
// The first row of an internal format, null for none: whichever pixels a sized format is given,
// the driver stores it alike.
const Row* FirstOf(uint32_t internal);
// The row a texture or target made with `internal` is, as the key reads it: the first of a sized
// format; of a format of no size, the one whose pixels name `sized` (the sized format the driver's
// components give), or its only one. Null for a format no row has.
const Row* Keyed(uint32_t internal, uint32_t sized);
// Whether it is one of the compressed formats a texture may be made with (compressedTexImage2D).
bool Compressed(uint32_t internal);

// "GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE": the three by their GL names, for a refusal's line.
std::string Named(uint32_t internal, uint32_t format, uint32_t type);

}  // namespace kelo::formats
