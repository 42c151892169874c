// Whether a texture is complete, as GL judges it where a draw samples it: the base level's image,
// every level the minification filter reads (up to the maximum level, each half the one above and
// of the base's format), every face of a cube map (equal, square, of one format), and only nearest
// filtering of an integer format or of a depth-stencil texture's stencil. A draw samples an
// incomplete texture as the driver's own stand-in, which the library replaces by one of its own
// (core/gl/gl_stand_in_textures.h).
#pragma once

#include <cstdint>

namespace kelo {

enum class Incomplete : uint8_t {
  kComplete,
  kNoBaseImage,       // its base level has no image, or is past the levels a texture can have
  kBaseAboveMax,      // its base level is above its maximum level, and the filter reads levels
  kLevelMissing,      // a level the filter reads has no image
  kLevelSize,         // a level the filter reads is not half the one above it
  kLevelFormat,       // a level the filter reads is of another format than the base level
  kCubeFace,          // a face of a cube map is missing, of another size or format, or not square
  kIntegerFiltered,   // an integer format (or a stencil read) filtered linearly
};

struct Completeness {
  Incomplete why = Incomplete::kComplete;
  int32_t level = 0;  // of the level or face that makes it so
  int32_t face = 0;
  bool complete() const { return why == Incomplete::kComplete; }
};

// The texture bound at `target` on the active unit, sampled through the sampler object `sampler`
// (0: its own sampling state). Only queries that raise no GL error are made.
Completeness JudgeBoundTexture(uint32_t target, uint32_t sampler);

// A line's words for why: "has no image at its base level" and the like.
const char* Described(Incomplete why);

// The query of the texture a unit has bound at a target (GL_TEXTURE_BINDING_2D for
// GL_TEXTURE_2D), 0 for a target this does not know.
uint32_t TextureBindingQuery(uint32_t target);

}  // namespace kelo
