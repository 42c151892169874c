#include "modules/avt_components/instance/instance_state.h"

#include "core/gl/context_seam.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/scene/material.h"
#include "utils/log.h"

namespace Controller {
namespace {

void ReleaseTextureGL(const std::shared_ptr<GLTexture>& texture) {
  if (texture) texture->releaseGL();
}

// Under a safe release the context is gone: a queued name would later delete whatever object
// took it in the next context, so it is only forgotten.
void QueueBufferDelete(uint32_t& buffer) {
  if (buffer != 0 && !IS_SAFE_RELEASE) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, buffer);
  buffer = 0;
}

}  // namespace

Instance::State::State() = default;
Instance::State::~State() { DropFrameUniformBuffers(); }

std::vector<glm::vec4> Instance::State::IdentityRows(size_t blocks) {
  std::vector<glm::vec4> rows;
  rows.reserve(blocks * 3);
  for (size_t b = 0; b < blocks; ++b) {
    rows.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
    rows.emplace_back(0.0f, 1.0f, 0.0f, 0.0f);
    rows.emplace_back(0.0f, 0.0f, 1.0f, 0.0f);
  }
  return rows;
}

void Instance::State::DropCompositionTargets() {
  while (!composition_targets.empty()) composition_targets.pop_back();
}

void Instance::State::DropFrameUniformBuffers() {
  QueueBufferDelete(mvp_uniform_buffer);
  QueueBufferDelete(flip_mvp_uniform_buffer);
}

void Instance::State::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  for (const auto* texture : {&eyebrow_texture, &tex_pupil, &tex_eyelash, &tex_eyelid}) ReleaseTextureGL(*texture);
  composition_dirty = true;
  composition_material.reset();
  ReleaseTextureGL(head_base_texture);
  composed_main_texture.reset();
  composed_normal_texture.reset();
  for (const auto* texture : {&pupil_texture, &pupil_mask_texture, &eyebrow_layer_texture, &eyebrow_mask_texture,
                              &eyelash_texture, &eyelash_mask_texture})
    ReleaseTextureGL(*texture);
  DropCompositionTargets();
  DropFrameUniformBuffers();
  appearance_dirty = true;
}

}  // namespace Controller
