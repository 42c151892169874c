// The skeleton tree of an animator component: bone maps merged into it and separated again, the
// bone memories they share, the frame's passes and reads and writes of single bones.
#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr int kSet = 0;  // the library's node operation that replaces the value

}  // namespace

// The hash identifies the bone map, and 0 stands for no skeleton. The first merge of a hash
// changes the tree and creates its memory; later ones only count another user.
bool AnimatorComponent::MergeBoneToSkeletonTree(uint64_t hash, const std::string& boneMapText, int32_t maxBones) {
  if (hash == 0) return false;
  if (const auto it = m_bone_memories.find(hash); it != m_bone_memories.end()) {
    // The text and maxBones of a repeated merge are ignored, so equal hashes must mean equal bone
    // maps. Each successful merge needs its own separate call.
    ++it->second->refCount;
    return true;
  }
  MergeBone(m_bone_uid, boneMapText.c_str());
  std::vector<float>* floats = nullptr;
  const uint32_t memoryUid = CreateBoneAnimationMemoryVectorFloat(boneMapText.c_str(), &floats);
  // Both results are checked because the vector is dereferenced below and the uid is what
  // CopyToBoneMemory writes to.
  if (memoryUid == 0 || !floats) {
    // No memory to skin with: the merge is taken back rather than kept half done.
    SeparateBone(m_bone_uid, boneMapText.c_str());
    KLOGE(LOG_MODULE_AVT, "{}: no bone memory, bone_uid = {}, hash_code = {}", "MergeBoneToSkeletonTree", m_bone_uid,
          hash);
    return false;
  }
  m_bone_memories.emplace(hash, MakeGLReleasable<BoneMemory>(memoryUid, *floats, maxBones));
  KLOGI(LOG_MODULE_AVT, "{}: MergeBone bone_uid = {}, hash_code = {}", "MergeBoneToSkeletonTree", m_bone_uid, hash);
  return true;
}

// Needs the same bone map text as the merge, since only the hash is looked up and the text goes
// straight to the library.
bool AnimatorComponent::SeparateBoneFromSkeletonTree(uint64_t hash, const std::string& boneMapText) {
  if (hash == 0) return false;
  const auto it = m_bone_memories.find(hash);
  if (it == m_bone_memories.end()) return false;
  // Other users remain, so the bones stay in the tree; true means that this user's share was given
  // back.
  if (--it->second->refCount > 0) return true;
  SeparateBone(m_bone_uid, boneMapText.c_str());
  m_bone_memories.erase(it);  // the library memory goes with the last view of it
  KLOGI(LOG_MODULE_AVT, "{}: SeparateBone bone_uid = {}, hash_code = {}", "SeparateBoneFromSkeletonTree", m_bone_uid,
        hash);
  return true;
}

// The caller shares ownership, so the memory can outlive its entry here. CopyToBoneMemory no
// longer fills it after that.
std::shared_ptr<BoneMemory> AnimatorComponent::GetBoneMemory(uint64_t hash) const {
  const auto it = m_bone_memories.find(hash);
  return it == m_bone_memories.end() ? nullptr : it->second;
}

// Copies the delta matrices, so SkeletonTreeLocalToGlobal and then SkeletonTreeGlobalToDelta have
// to run first; otherwise the memories receive those of an earlier pose.
void AnimatorComponent::CopyToBoneMemory() {
  for (const auto& [hash, memory] : m_bone_memories) CopyBoneToMemoryDeltaMat12(m_bone_uid, memory->memoryUid);
}

// The frame's passes build on each other: reset the local pose, change it, derive the globals from
// it, then the deltas from the globals. A local change made after a pass needs the later passes
// again.
bool AnimatorComponent::ResetSkeletonTreeToLocalOrigin() { return BoneResetToLocalOrigin(m_bone_uid) != 0; }
bool AnimatorComponent::SkeletonTreeLocalToGlobal() { return BoneLocalToGlobal(m_bone_uid) != 0; }
bool AnimatorComponent::SkeletonTreeGlobalToDelta() { return BoneGlobalToDelta(m_bone_uid) != 0; }

// The getters return false when the library reports failure, so check the result before reading
// out, which the caller has to provide.
bool AnimatorComponent::GetBoneGlobalMatFromSkeletonTree(const std::string& name, float* out) const {
  return GetBoneGlobalMatByName(m_bone_uid, name.c_str(), out) != 0;
}
bool AnimatorComponent::GetBoneDeltaMatFromSkeletonTree(const std::string& name, float* out) const {
  return GetBoneDeltaMatByName(m_bone_uid, name.c_str(), out) != 0;
}
bool AnimatorComponent::GetBoneLocalRotationFromSkeletonTree(const std::string& name, float* out) const {
  return GetBoneLocalRotation(m_bone_uid, name.c_str(), out) != 0;
}
bool AnimatorComponent::GetBoneLocalScaleFromSkeletonTree(const std::string& name, float* out) const {
  return GetBoneLocalScale(m_bone_uid, name.c_str(), out) != 0;
}
bool AnimatorComponent::GetBoneLocalTranslationFromSkeletonTree(const std::string& name, float* out) const {
  return GetBoneLocalTranslation(m_bone_uid, name.c_str(), out) != 0;
}
bool AnimatorComponent::GetBoneGlobalRotationFromSkeletonTree(const std::string& name, float* out) const {
  return GetBoneGlobalRotation(m_bone_uid, name.c_str(), out) != 0;
}
bool AnimatorComponent::GetBoneGlobalScaleFromSkeletonTree(const std::string& name, float* out) const {
  return GetBoneGlobalScale(m_bone_uid, name.c_str(), out) != 0;
}
bool AnimatorComponent::GetBoneGlobalTranslationFromSkeletonTree(const std::string& name, float* out) const {
  return GetBoneGlobalTranslation(m_bone_uid, name.c_str(), out) != 0;
}
// Replaces the local rotation, where UpdateDeformation multiplies onto it through the same library
// call. The four floats are in x, y, z, w order.
bool AnimatorComponent::SetBoneLocalRotationToSkeletonTree(const std::string& name, const float* quaternion) {
  return SetBoneLocalRotation(m_bone_uid, name.c_str(), quaternion, kSet) != 0;
}
// Three floats that replace the local translation, so repeating the call with the same vector
// changes nothing further.
bool AnimatorComponent::SetBoneLocalTranslationToSkeletonTree(const std::string& name, const float* vector) {
  return SetBoneLocalTranslation(m_bone_uid, name.c_str(), vector, kSet) != 0;
}

}  // namespace Controller
