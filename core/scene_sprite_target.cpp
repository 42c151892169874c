#include "core/scene_sprite_target.h"

#include "core/ecs/sprite_draw_target_gl.h"
#include "core/gl_script_technique.h"
#include "core/gl_texture.h"
#include "core/kelo_context.h"

namespace kelo {

std::shared_ptr<SpriteDrawTarget> MakeSceneSpriteTarget(KeloContext& context) {
  auto techniques = [&context](const std::string& key, const std::string& vertexSource,
                               const std::string& fragmentSource) -> std::shared_ptr<GLTechniqueBase> {
    std::shared_ptr<GLTechnique>& entry = context.m_techniques[key];
    if (!entry) {
      entry = std::make_shared<GLTechnique>();
      entry->SetVertexShader(vertexSource);
      entry->SetFragmentShader(fragmentSource);
    }
    return entry;
  };
  // An empty entry, or an index past the list, gives 0: the sprite is not drawn.
  auto textures = [&context](Entity entity, uint16_t index) -> uint32_t {
    const std::shared_ptr<GLTexture> texture = context.getTextureForEnity(entity, index);
    return texture ? texture->GetTexture(0, false) : 0;
  };
  return std::make_shared<GLSpriteDrawTarget>(std::move(techniques), std::move(textures));
}

}  // namespace kelo
