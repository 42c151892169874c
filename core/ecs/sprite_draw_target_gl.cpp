/*
 * Draws each sprite as one textured quad. BeginBatch captures the GL state and EndBatch ends that
 * capture; between them DrawSprite resolves the texture, uploads the quad, gets the material's
 * technique and draws, giving up quietly when one of these is lacking.
 */
#include "core/ecs/sprite_draw_target_gl.h"

#include "core/ecs/material.h"
#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_texture.h"

namespace kelo {

GLSpriteDrawTarget::GLSpriteDrawTarget(SpriteTechniqueLookup techniques, SpriteTextureLookup textures)
    : techniques_(std::move(techniques)), textures_(std::move(textures)) {}

void GLSpriteDrawTarget::BeginBatch() {
  // Without a loaded GL the pass stays empty, and EndBatch then has nothing to undo.
  if (glad_glGetError) pass_.emplace();
}

void GLSpriteDrawTarget::EndBatch() { pass_.reset(); }

// The technique is cached in the material with the device age it was made under; a differing age
// drops it and looks it up again.
GLTechniqueBase* GLSpriteDrawTarget::TechniqueFor(Material& material) {
  const uint32_t age = DeviceAge();
  if (material.technique && material.techniqueAge != age) {
    // Its program belongs to a device that is gone: forgotten, never deleted.
    material.technique->program = 0;
    material.technique.reset();
  }
  if (!material.technique && techniques_) {
    material.technique = techniques_(material.techniqueKey(), material.vertexSource(), material.fragmentSource());
    material.techniqueAge = age;
  }
  return material.technique.get();
}

void GLSpriteDrawTarget::DrawSprite(Entity entity, uint16_t textureIndex, const SpriteQuad& quad,
                                    Material& material) {
  if (!glad_glDrawArrays) return;  // no GL loaded
  const std::shared_ptr<GLTexture> frameTexture = textures_ ? textures_(entity, textureIndex) : nullptr;
  const uint32_t texture = frameTexture ? frameTexture->GetTexture(0, false) : 0;
  if (texture == 0) return;
  const uint32_t buffer =
      GLBuffer::UpdateManagedArrayBuffer(kVertexBufferName, 0, static_cast<uint32_t>(sizeof quad), quad.data());
  GLTechniqueBase* technique = TechniqueFor(material);
  if (buffer == 0 || !technique || technique->createFailed) return;
  if (technique->program == 0) technique->SetVarying("vec2 st");  // read only by the program build
  // A vertex is four floats, 16 bytes: the position at offset 0, the texture coordinates at offset
  // 8.
  technique->SetVertexPointer("pos", 2, GL_FLOAT, GL_FALSE, 16, nullptr);
  technique->SetVertexPointer("uv", 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
  technique->SetTexture2D("tex", texture);
  material.setRasterState();
  technique->Draw(buffer, GL_TRIANGLE_FAN, 4);
}

}  // namespace kelo
