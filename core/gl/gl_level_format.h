// The format a texture level or render target was made with, as the driver keeps it: its internal
// format, and the sized format its components name (for a format of no size, the one the driver
// chose). Read through GL's queries alone, none that raises an error.
#pragma once

#include <cstdint>

namespace kelo {

// The sized format of components of a type (GL_UNSIGNED_NORMALIZED, ...), their sizes (red, green,
// blue, alpha) and encoding; of a depth (of a type, GL_NONE for any) and stencil. For components no
// sized format has, a mark of their own, so no two such read alike.
uint32_t ColourFormatOf(int32_t type, const int32_t (&bits)[4], bool srgb);
uint32_t DepthFormatOf(int32_t type, int32_t depth, int32_t stencil);

struct LevelFormat {
  uint32_t internal = 0;  // 0: the level has no image
  uint32_t sized = 0;
};
// The internal format of that level, 0 where it has no image.
uint32_t BoundLevelInternal(uint32_t image, int32_t level);
// The level of the texture bound at the binding of `image` (a target, or a cube map's face) on the
// active unit.
LevelFormat BoundLevelFormat(uint32_t image, int32_t level);
// The level of a texture of the target `image` names: asked of the texture by its name where the
// context can, else bound there on the active unit for the asking, and what was bound there put
// back.
LevelFormat TextureLevelFormat(uint32_t texture, uint32_t image, int32_t level);
// The internal format a renderbuffer's storage was made with, 0 where it has none: bound for the
// asking, and what was bound put back.
uint32_t RenderbufferFormat(uint32_t renderbuffer);

}  // namespace kelo
