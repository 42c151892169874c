// The per-object uniform block of each draw call of a mesh object.
#include <array>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {

namespace {

constexpr char kObjectBlock[] = "ObjectUniforms";

// 96 bytes: scales and 1, the model matrix, size, aspect, padding.
struct ObjectBlock {
  std::array<float, 4> scales;
  std::array<float, 16> model;
  float size;
  float aspect;
  std::array<float, 2> padding;
};
// The struct is uploaded byte for byte: scales at offset 0, the matrix at 16, size at 80, aspect
// at 84 and padding from 88. A new field has to keep these offsets in step with the shader's
// block.
static_assert(sizeof(ObjectBlock) == 96);

}  // namespace

// Keeps one buffer per draw call name, made on the first call and refilled on each later one.
void MeshComponentObject::UpdateObjectUniforms(Instance* instance, std::shared_ptr<SceneParams> scene,
                                               const kelo::MeshPrimitive& primitive,
                                               const std::string& drawCallName) {
  if (!instance || !instance->state || !scene) return;
  auto found = m_object_ubos.find(drawCallName);
  if (found == m_object_ubos.end())
    found = m_object_ubos.emplace(drawCallName, GLBuffer::createUniformBuffer(nullptr, sizeof(ObjectBlock), GL_STREAM_DRAW))
                .first;
  const uint32_t buffer = found->second;
  // An id of 0 stays in the map, so creation is not tried again for this name.
  if (buffer == 0) return;

  const Instance::State& state = *instance->state;
  ObjectBlock block{};
  block.scales = {primitive.scales[0], primitive.scales[1], primitive.scales[2], 1.0f};
  const glm::mat4 model = state.ObjectModelMatrix();
  std::memcpy(block.model.data(), glm::value_ptr(model), sizeof(block.model));
  const glm::vec3& s = state.scale_size;
  // The mean of the three axis scales times the scene's factor: scales 1, 2 and 3 with a factor of
  // 0.5 give 1.
  block.size = (s.x + s.y + s.z) / 3.0f * scene->object_uniform_factor;
  // A frame without height yet draws with a square aspect.
  block.aspect = scene->frame_height > 0.0f ? scene->frame_width / scene->frame_height : 1.0f;
  GLBuffer::updateUniformBuffer(buffer, 0, sizeof(block), &block);

  // The upload above does not depend on this lookup, so a draw call without a material still has a
  // current buffer, just not one bound to a material.
  auto material = m_materials.find(drawCallName);
  if (material != m_materials.end() && material->second)
    material->second->m_uniform_buffers.insert_or_assign(kObjectBlock, buffer);
}

}  // namespace Controller
