// The bone block and the flip-book state each draw call of a mesh object is drawn with.
#include <algorithm>
#include <array>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_memory.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr char kBonesBlock[] = "BonesUniforms";
constexpr char kDeformTexture[] = "tex_deform";
constexpr char kUVScaleOffset[] = "uv_scale_offset";
// The entry count, padded to a vec4, then the bones' 3x4 rows.
constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kBoneBytes = BoneMemory::kFloatsPerBone * sizeof(float);
constexpr uint32_t kFullBlockBytes = kHeaderBytes + MeshComponentObject::kMaxUploadedBones * kBoneBytes;
// What a rigid draw call uploads, whatever its payload.
constexpr uint32_t kRigidBlockBytes = 256;

// Uploaded as raw bytes, so the layout matters: the count and its padding fill the 16 header
// bytes, and the payload holds the other 240, or 60 floats. The assertion below catches a change
// that would shift or resize the block.
struct RigidBlock {
  float count;
  std::array<float, 3> padding;
  std::array<float, (kRigidBlockBytes - kHeaderBytes) / sizeof(float)> payload;
};
static_assert(sizeof(RigidBlock) == kRigidBlockBytes);

// Copies at most the 240 payload bytes, so 15 vec4 rows fit and a sixteenth would be cut off.
// Floats behind a shorter payload keep the value the caller gave them, which is why the block must
// start zeroed.
template <class T>
void CopyPayload(RigidBlock& block, float count, const T* data, size_t bytes) {
  block.count = count;
  std::memcpy(block.payload.data(), data, std::min(bytes, sizeof(block.payload)));
}

}  // namespace

// The flag is shared by the object's draw calls, so a missing animation gives one log line and not
// one for each draw call and update.
void MeshComponentObject::LogMissingBoneMemory() const {
  if (m_missing_bone_memory_logged) return;
  m_missing_bone_memory_logged = true;
  KLOGE(LOG_MODULE_AVT, "{}", "animation_memory is NULL");
}

// Fills the draw call's own buffer and enters it in the material as "BonesUniforms". A mesh with a
// bone map uploads the animator's bones; one without, where hashCode is 0, uploads a rigid block
// picked by m_mesh_role, so the role must be settled first. The early returns leave the material's
// previous entry as it was.
void MeshComponentObject::UpdateSkeleton(Instance* instance, std::shared_ptr<SceneParams> scene,
                                         const std::string& drawCallName) {
  if (!instance || !instance->state || !scene) return;
  auto material = m_materials.find(drawCallName);
  if (material == m_materials.end() || !material->second) return;
  const Instance::State& state = *instance->state;

  std::shared_ptr<BoneMemory> memory;
  if (m_bone_map.hashCode != 0) {
    memory = state.animator ? state.animator->GetBoneMemory(m_bone_map.hashCode) : nullptr;
    if (!memory || !memory->data) {
      LogMissingBoneMemory();
      return;
    }
  }
  // Created once per draw call name, without data and with room for kMaxUploadedBones bones, so a
  // later change in bone count needs no new buffer.
  auto found = m_skeleton_ubos.find(drawCallName);
  if (found == m_skeleton_ubos.end())
    found = m_skeleton_ubos.emplace(drawCallName, GLBuffer::createUniformBuffer(nullptr, kFullBlockBytes, GL_STREAM_DRAW))
                .first;
  const uint32_t buffer = found->second;
  // GL does not use 0 as a buffer name, so 0 means there is no buffer. The entry stays in the map,
  // so later calls also stop here.
  if (buffer == 0) return;

  if (memory) {
    uint32_t bones = memory->boneCount;
    if (bones > static_cast<uint32_t>(kMaxUploadedBones)) {
      KLOGE(LOG_MODULE_AVT, "{}: skeleton number is beyond {}", "UpdateSkeleton", kMaxUploadedBones);
      bones = kMaxUploadedBones;
    }
    const uint32_t payload =
        std::min<uint64_t>(uint64_t(bones) * kBoneBytes, memory->data->size() * sizeof(float));
    // The count states what was uploaded, so the shader never reads past the block.
    const std::array<float, 4> header{static_cast<float>(bones), 0.0f, 0.0f, 0.0f};
    GLBuffer::updateUniformBuffer(buffer, 0, kHeaderBytes, header.data());
    // The rows go behind the 16-byte header. The payload size is capped by the floats the memory
    // holds, so the upload does not read past the end of the vector.
    if (payload > 0) GLBuffer::updateUniformBuffer(buffer, kHeaderBytes, payload, memory->data->data());
    material->second->m_uniform_buffers.insert_or_assign(kBonesBlock, buffer);
    if (scene->enable_vtf) {
      // Nothing fills the deformation texture yet: bind none rather than a stale one.
      const uint32_t texture = memory->texture ? memory->texture->GetTexture(0, false) : 0;
      material->second->m_textures.insert_or_assign(kDeformTexture, texture);
    }
    return;
  }

  RigidBlock block{};
  switch (m_mesh_role) {
    case kRoleHair:
      CopyPayload(block, 1.0f, glm::value_ptr(state.hair_matrix), sizeof(glm::mat4));
      break;
    case kRoleGlass:
      CopyPayload(block, 3.0f, state.feature_pose_rows_a.data(), state.feature_pose_rows_a.size() * sizeof(glm::vec4));
      break;
    case kRoleHat:
      CopyPayload(block, 5.0f, state.feature_pose_rows_b.data(), state.feature_pose_rows_b.size() * sizeof(glm::vec4));
      break;
    // Every role without its own case, kRoleHead and kRoleHat2 among them, follows the root bone.
    // The local keeps the matrix alive while value_ptr points into it.
    default: {
      const glm::mat4 placement = state.RootBoneMatrix();
      CopyPayload(block, 1.0f, glm::value_ptr(placement), sizeof(glm::mat4));
      break;
    }
  }
  // The whole block is sent, including the zeros behind a short payload, so nothing of a longer
  // earlier payload remains in these 256 bytes.
  GLBuffer::updateUniformBuffer(buffer, 0, sizeof(block), &block);
  material->second->m_uniform_buffers.insert_or_assign(kBonesBlock, buffer);
}

// Passes the current flip-book position to the material. The starting rect means scale 1 and
// offset 0; if the manager has no state for this draw call, the material is neither changed nor
// marked dirty.
void MeshComponentObject::UpdateUVState(Instance* instance, std::shared_ptr<SceneParams> scene,
                                        const std::string& drawCallName, nlohmann::json& /*settings*/) {
  if (m_uv_configs.empty() || !instance || !scene) return;
  auto material = m_materials.find(drawCallName);
  if (material == m_materials.end() || !material->second) return;
  int frame = 0;
  glm::vec4 rect(1.0f, 1.0f, 0.0f, 0.0f);
  const auto record = scene->uv_animation_manager.FGetInstance(instance->entity);
  if (!scene->uv_animation_manager.GetUVState(record, GetUUID(), drawCallName, frame, rect)) return;
  // Only flip-books made from an animated texture are in m_anim_textures; sheet flip-books skip
  // this and move through the rect alone.
  if (auto texture = m_anim_textures.find(drawCallName); texture != m_anim_textures.end() && texture->second)
    texture->second->GetTexture(frame, false);
  material->second->m_vec4_params.insert_or_assign(kUVScaleOffset, rect);
  material->second->m_dirty = true;
}

}  // namespace Controller
