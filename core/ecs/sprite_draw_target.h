// The GL side of sprite drawing. The GL layer implements it: the texture comes from
// KeloContext::getTextureForEnity, the quad is written into the shared "SpriteVbo" buffer, the
// material's technique (looked up in the context's technique map by its key) gets the "pos",
// "uv" and "tex" inputs and the "st" varying, the raster state is set and a four-vertex
// triangle fan is drawn. The GL state is captured before a batch and restored after it.
#pragma once

#include <array>
#include <cstdint>

#include "core/ecs/entity.h"

namespace kelo {

class Material;

// Four vertices of (x, y, s, t) in clip space: (x0,y0) (x1,y0) (x1,y1) (x0,y1).
using SpriteQuad = std::array<float, 16>;

class SpriteDrawTarget {
 public:
  virtual ~SpriteDrawTarget() = default;
  virtual void BeginBatch() = 0;
  virtual void EndBatch() = 0;
  virtual void DrawSprite(Entity entity, uint16_t textureIndex, const SpriteQuad& quad, Material& material) = 0;
};

}  // namespace kelo
