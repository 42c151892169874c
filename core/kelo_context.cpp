/*
 * Builds the process's one context and ties sprite drawing back to it. Constructing g_context runs
 * ECS_Init, which creates one set of managers, shares it between the context and the script
 * bindings, and gives the sprite manager's draw target two callbacks. One finds or makes a
 * technique in m_techniques; the other goes from entity to item handle to that item's texture
 * list. The remaining methods reset the AI input fields, build the shared quad on first use and
 * queue a program name for deletion.
 */
#include "core/kelo_context.h"

#include "core/gl/context_seam.h"
#include "modules/ecs_jsbinding/duk_script_value_binding.h"
#include "core/ecs/ecs_managers.h"
#include "core/ecs/entity_manager.h"
#include "core/ecs/sprite_draw_target_gl.h"
#include "core/ecs/sprite_render_manager.h"
#include "core/ecs/transform_manager_impl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_texture.h"
#include "core/raw_item.h"
#include "modules/ecs_jsbinding/ecs_binding_managers.h"
#include "utils/log.h"

// Made once and never destroyed (kelo_context.h): the lists the context deletes from, then the
// context. What they own goes with the process.
std::vector<uint32_t>& KeloContext::g_gl_pending_discard_program = *new std::vector<uint32_t>;
std::vector<uint32_t>& KeloContext::g_gl_pending_discard_buffer = *new std::vector<uint32_t>;
std::vector<uint32_t>& KeloContext::g_gl_pending_discard_texture_obj = *new std::vector<uint32_t>;
std::vector<uint32_t>& KeloContext::g_gl_pending_discard_fbo = *new std::vector<uint32_t>;
std::vector<uint32_t>& KeloContext::g_gl_pending_discard_vao = *new std::vector<uint32_t>;
KeloContext& g_context = *new KeloContext;

KeloContext::KeloContext() : m_entity_manager(&kelo::EntityManager::get()) {
  kelo::Log::Instance();
  ECS_Init();
}

void KeloContext::ECS_Init() {
  kelo::EcsManagers managers = kelo::CreateEcsManagers(std::make_shared<kelo::DukScriptValueBinding>());
  // These copies come before SetEcsBindingManagers, which is given managers by std::move; reading
  // its fields after that could find them empty.
  m_name_manager = managers.name;
  m_script_manager = managers.script;
  m_sprite_manager = managers.sprite;
  m_state_manager = managers.state;
  // The cast is unchecked, so CreateEcsManagers has to supply a TransformManagerImpl here.
  m_transform_manager = std::static_pointer_cast<kelo::TransformManagerImpl>(managers.transform);
  m_collision_manager = managers.collision2d;
  m_anim_curves_manager = managers.animCurves;
  // Script handles of entities reach the same managers the scenes fill.
  kelo::SetEcsBindingManagers(std::move(managers));
  // Sprite materials share the context's technique map: one technique for each key and texts.
  auto tech = [this](const std::string& key, const std::string& vs,
                     const std::string& fs) -> std::shared_ptr<GLTechniqueBase> {
    return kelo::TechniqueOfTexts(m_techniques, key, {vs, fs}, [&] {
      auto made = std::make_shared<GLTechnique>();
      made->SetVertexShader(vs);
      made->SetFragmentShader(fs);
      return made;
    });
  };
  // Both callbacks hold a bare this, which stays valid because the context is never destroyed.
  auto tex = [this](kelo::Entity e, uint16_t i) { return getTextureForEnity(e, i); };
  m_sprite_manager->SetDrawTarget(std::make_shared<kelo::GLSpriteDrawTarget>(tech, tex));
}

void KeloContext::ClearAIPTR() {
  // Only forgets the plane pointers; the pixels they point to are not freed.
  m_ai_planes = {};
  m_ai_width = 0;
  m_ai_height = 0;
  m_ai_strides = {};
  m_ai_input_flags = 0;
  m_ai_planar = 0;
  m_ai_format = 0;
}

uint32_t KeloContext::CheckGlobalQuadVAO() {
  static constexpr float kUnitQuad[8] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
  auto vbo = m_vbos.find("g_screen_quad_vbo");
  if (vbo == m_vbos.end()) {
    vbo = m_vbos.emplace("g_screen_quad_vbo", GLBuffer::createArrayBuffer(kUnitQuad, sizeof(kUnitQuad), GL_STATIC_DRAW))
              .first;
  }
  if (m_quad_vao != 0) return m_quad_vao;
  glGenVertexArrays(1, &m_quad_vao);
  glBindVertexArray(m_quad_vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo->second);
  // Two 4-byte floats make the stride of 8, so the 32 bytes hold four corners. The call records
  // the buffer bound at that moment, so glBindBuffer must come first.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glEnableVertexAttribArray(0);
  // Leaves no vertex array bound, and GL_ARRAY_BUFFER still on the quad's buffer, as that binding
  // is not part of the vertex array.
  glBindVertexArray(0);
  return m_quad_vao;
}

void KeloContext::NonGLThreadDeleteTexture(uint32_t program) {
  // Queued as a program, so texture names do not belong here.
  kelo::QueueGLDelete(kelo::GLObjectKind::kProgram, program);
}

int KeloContext::GetHandleByEntity(kelo::Entity entity) const {
  auto it = m_entity_handles.find(entity);
  // 0 means the entity belongs to no item.
  return it == m_entity_handles.end() ? 0 : it->second;
}

std::shared_ptr<GLTexture> KeloContext::getTextureForEnity(kelo::Entity entity, uint16_t index) const {
  auto it = m_entity_handles.find(entity);
  if (it == m_entity_handles.end()) return nullptr;
  std::shared_ptr<CRawItem> item = ItemAt(it->second);
  // A destroyed item gives null here even if its entity is still in the map. With three textures,
  // index 2 is the last accepted.
  if (!item || index >= item->m_big_textures.size()) return nullptr;
  return item->m_big_textures[index];
}
