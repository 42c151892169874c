// Sprites drawn with GL: each frame's quad goes into the shared "SpriteVbo" buffer and is
// drawn as a four-vertex triangle fan with the material's technique and raster state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ecs/sprite_draw_target.h"
#include "core/gl/gl_state.h"

class GLTechniqueBase;
class GLTexture;

namespace kelo {

// The context's technique map: the technique under `key`, the entry made (with the two shader
// texts) when it is empty. Null draws nothing.
using SpriteTechniqueLookup = std::function<std::shared_ptr<GLTechniqueBase>(
    const std::string& key, const std::string& vertexSource, const std::string& fragmentSource)>;

// KeloContext::getTextureForEnity: the texture of a sprite frame; empty when the entity's item
// has no texture at that index (nothing is drawn).
using SpriteTextureLookup = std::function<std::shared_ptr<GLTexture>(Entity entity, uint16_t textureIndex)>;

class GLSpriteDrawTarget final : public SpriteDrawTarget {
 public:
  GLSpriteDrawTarget(SpriteTechniqueLookup techniques, SpriteTextureLookup textures);

  void BeginBatch() override;
  void EndBatch() override;
  void DrawSprite(Entity entity, uint16_t textureIndex, const SpriteQuad& quad, Material& material) override;

  static constexpr const char* kVertexBufferName = "SpriteVbo";

 private:
  GLTechniqueBase* TechniqueFor(Material& material);

  SpriteTechniqueLookup techniques_;
  SpriteTextureLookup textures_;
  std::optional<GLAutoStatus> pass_;
};

}  // namespace kelo
