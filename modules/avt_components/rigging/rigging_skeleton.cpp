/*
 * Wraps two handles of the AI library: a list of bone descriptions and a skeleton that can be
 * built from it, from a bone map or from a handle made elsewhere. Each wrapper owns its handle and
 * deletes it in its destructor, and Replace is the one place where a skeleton's handle is
 * exchanged. The pose methods pass flat float arrays to the library or copy them out. They go
 * through Inited first, so without a handle they log a warning and leave output arguments as they
 * were.
 */
#include "modules/avt_components/rigging/rigging_skeleton.h"

#include <cmath>
#include <fstream>

#include "modules/avt_components/rigging/ai_buffers.h"
#include "utils/log.h"

namespace Controller::Rigging {

SkeletonBoneInfoArray::SkeletonBoneInfoArray() : handle(VKAI_NewHumanSkeletonBoneInfoArray()) {}

SkeletonBoneInfoArray::~SkeletonBoneInfoArray() {
  // A Skeleton only borrows this handle while InitFromBoneInfoArray runs; the array remains its
  // owner.
  VKAI_DeleteHumanSkeletonBoneInfoArray(handle);
  handle = nullptr;
}

// A bone is added whole or not at all. The parent is given by name, not by index.
void SkeletonBoneInfoArray::AddBone(int index, const std::string& name, const std::string& parent,
                                    const std::vector<float>& rotation, const std::vector<float>& translation,
                                    const std::vector<float>& scale) {
  if (!handle) {
    KLOGW(LOG_MODULE_AVT, "bone_info_array hasn't been inited! Nothing happened.");
    return;
  }
  // The library reads 4, 3 and 3 floats whatever the vectors hold.
  if (rotation.size() != 4 || translation.size() != 3 || scale.size() != 3) {
    KLOGW(LOG_MODULE_AVT,
          "AddBone: bone {} needs 4 rotation, 3 translation and 3 scale values, but has {}, {} and {}! Nothing "
          "happened.",
          name, rotation.size(), translation.size(), scale.size());
    return;
  }
  VKAI_HumanSkeletonBoneInfoArrayAdd(handle, index, name.data(), AILength(name.size()), parent.data(),
                                     AILength(parent.size()), rotation.data(), translation.data(), scale.data());
}

Skeleton::~Skeleton() {
  VKAI_DeleteHumanSkeleton(human_skeleton);
  human_skeleton = nullptr;
}

void Skeleton::Replace(VKAI_HumanSkeleton* handle) {
  // Handing in the handle already held must do nothing: it would otherwise be deleted and then
  // stored again.
  if (handle == human_skeleton) return;
  if (human_skeleton) VKAI_DeleteHumanSkeleton(human_skeleton);
  // A null from a failed creation is stored too, so the old skeleton is gone and later calls stop
  // at Inited.
  human_skeleton = handle;
}

void Skeleton::InitFromBonemap(const std::vector<char>& bonemap) {
  Replace(VKAI_NewHumanSkeletonFromBonemap(bonemap.data(), AILength(bonemap.size())));
}

void Skeleton::InitFromBoneInfoArray(const SkeletonBoneInfoArray& info) {
  Replace(VKAI_NewHumanSkeletonFromBoneInfoArray(info.Get()));
}

// Takes ownership, so the caller must not delete skl_ptr afterwards. Unlike the other two Init
// methods, a null here keeps the current skeleton.
void Skeleton::InitFromPtr(VKAI_HumanSkeleton* skl_ptr) {
  if (!skl_ptr) {
    KLOGW(LOG_MODULE_AVT, "skl_ptr can't be nullptr!");
    return;
  }
  Replace(skl_ptr);
}

bool Skeleton::Inited() const {
  if (human_skeleton) return true;
  KLOGW(LOG_MODULE_AVT, "human_skeleton hasn't been inited! Nothing happened.");
  return false;
}

// Checks the other skeleton of a two-skeleton call, with a message of its own so the log tells
// which side lacked a handle.
bool Skeleton::SourceValid(const Skeleton& source_skeleton) const {
  if (source_skeleton.human_skeleton) return true;
  KLOGW(LOG_MODULE_AVT, "source_skeleton is invalid!");
  return false;
}

void Skeleton::SetRetargetConfig(const std::vector<char>& config) {
  if (Inited()) VKAI_HumanSkeletonSetRetargetConfig(human_skeleton, config.data(), AILength(config.size()));
}

void Skeleton::SetCollidConfig(const std::vector<char>& config) {
  if (Inited()) VKAI_HumanSkeletonSetCollidConfig(human_skeleton, config.data(), AILength(config.size()));
}

void Skeleton::SolveArmCollision() {
  if (Inited()) VKAI_HumanSkeletonSolveArmCollision(human_skeleton, 50, 0.0f);
}

void Skeleton::SetBoneLocalTR(const std::string& name, const glm::vec3& t, const glm::quat& q) {
  if (!Inited()) return;
  // Translation first, then the quaternion as x, y, z, w, closed by a constant 1. GetBoneLocalTR
  // reads the first seven values in the same order.
  const float record[8] = {t.x, t.y, t.z, q.x, q.y, q.z, q.w, 1.0f};
  VKAI_HumanSkeletonSetBoneTRS(0, human_skeleton, name.data(), AILength(name.size()), record);
}

void Skeleton::GetBoneLocalTR(const std::string& name, glm::vec3& t, glm::quat& q) {
  if (!Inited()) return;
  const float* p = VKAI_HumanSkeletonGetBoneTRS(0, human_skeleton, name.data(), AILength(name.size()));
  // An unknown bone leaves t and q unchanged, so callers should give them a value beforehand.
  if (!p) {
    KLOGW(LOG_MODULE_AVT, "GetBoneLocalTR: the skeleton has no bone {}! Nothing happened.", name);
    return;
  }
  t = glm::vec3(p[0], p[1], p[2]);
  // The stored rotation need not have unit length: (0, 3, 0, 4) has length 5 and becomes (0, 0.6,
  // 0, 0.8). A zero quaternion cannot be divided by its length and becomes the identity.
  const float len = std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5] + p[6] * p[6]);
  if (len > 0)
    q = glm::quat(p[6] / len, p[3] / len, p[4] / len, p[5] / len);
  else
    q = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// Unlike SetLocalTransform, this asks for no global update; UpdateGlobalPose is there for that.
void Skeleton::SetLocalTRS(const std::vector<float>& trs) {
  if (Inited()) VKAI_HumanSkeletonSetLocalTRS(human_skeleton, trs.data(), int64_t(trs.size()));
}

void Skeleton::SetLocalTransform(const std::vector<float>& m) {
  if (!Inited()) return;
  VKAI_HumanSkeletonSetLocalTransform(human_skeleton, m.data(), int64_t(m.size()));
  // Brings the global pose in line with the new local matrices, so a following GetGlobalTransform
  // does not return the earlier pose.
  VKAI_HumanSkeletonUpdateGlobalPose(human_skeleton);
}

void Skeleton::GetLocalTransform(std::vector<float>& out) const {
  if (!Inited()) return;
  // Starts at 0, so that a call that does not set it reports no elements.
  int count = 0;
  const float* p = VKAI_HumanSkeletonGetLocalTransform(human_skeleton, &count);
  CopyFromAI(p, count, out);
}

void Skeleton::GetGlobalTransform(std::vector<float>& out) const {
  if (!Inited()) return;
  int count = 0;
  const float* p = VKAI_HumanSkeletonGetGlobalTransform(human_skeleton, &count);
  CopyFromAI(p, count, out);
}

void Skeleton::SetMocapRTS(const std::vector<float>& rts) {
  if (Inited()) VKAI_HumanSkeletonSetMocapRTS(human_skeleton, rts.data(), int64_t(rts.size()));
}

void Skeleton::GetMocapRTS(std::vector<float>& out) {
  if (!Inited()) return;
  int count = 0;
  const float* p = VKAI_HumanSkeletonGetMocapRTS(human_skeleton, &count);
  CopyFromAI(p, count, out);
}

// Changes this skeleton; the source is only read and needs a handle as well. This skeleton is
// checked first, and if it has no handle the source is not looked at.
void Skeleton::AdjustBindPoseAs(const Skeleton& source_skeleton) {
  if (Inited() && SourceValid(source_skeleton))
    VKAI_HumanSkeletonAdjustBindPose(human_skeleton, source_skeleton.human_skeleton);
}

// The library takes the source first here, while the bind pose call above takes this skeleton
// first.
void Skeleton::RetargetFrom(const Skeleton& source_skeleton, bool flag) {
  if (Inited() && SourceValid(source_skeleton))
    VKAI_HumanSkeletonRetarget(source_skeleton.human_skeleton, human_skeleton, flag);
}

void Skeleton::GetCurFootToBindFootDert(glm::vec3& d) {
  if (Inited()) VKAI_HumanSkeletonGetCurFootToBindFootDert(human_skeleton, &d.x, &d.y, &d.z);
}

void Skeleton::TranslateRoot(const glm::vec3& t) {
  if (Inited()) VKAI_HumanSkeletonTranslateRoot(human_skeleton, t.x, t.y, t.z);
}

void Skeleton::UpdateGlobalPose() {
  if (Inited()) VKAI_HumanSkeletonUpdateGlobalPose(human_skeleton);
}

void Skeleton::ResetToBindPose() {
  if (Inited()) VKAI_HumanSkeletonResetToBind(human_skeleton);
}

void Skeleton::GetBonemap(std::vector<char>& out) {
  if (!Inited()) return;
  int length = 0;
  const char* p = VKAI_HumanSkeletonGetBonemap(human_skeleton, &length);
  CopyFromAI(p, length, out);
}

void Skeleton::SaveBonemap(const std::string& path) {
  // Tested before the file is opened, since opening with trunc would already empty an existing
  // file.
  if (!Inited()) return;
  // Binary mode keeps the bytes as they are; text mode would change line ends on Windows.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file.is_open()) {
    KLOGW(LOG_MODULE_AVT, "Open {} failed!", path);
    return;
  }
  std::vector<char> bytes;
  GetBonemap(bytes);
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

int Skeleton::GetBoneCount() const {
  // 0 lets a loop over the bones simply not run when there is no skeleton.
  if (!Inited()) return 0;
  return VKAI_HumanSkeletonGetBoneCount(human_skeleton);
}

std::string Skeleton::GetBoneName(int index) const {
  if (!Inited()) return {};
  int length = 0;
  const char* p = VKAI_HumanSkeletonGetBoneName(human_skeleton, index, &length);
  // The length comes from the library, so the text need not end in a zero byte. A null pointer or
  // a length of 0 or less gives an empty name.
  return p && length > 0 ? std::string(p, size_t(length)) : std::string();
}

}  // namespace Controller::Rigging
