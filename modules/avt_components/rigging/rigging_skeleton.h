// Owners of the AI library's human skeletons and bone descriptions. The skeleton mathematics is
// the AI library's; these classes own the handles, refuse to act on a missing one (with a
// warning), pack the float records and copy results out of the library's storage.
#pragma once

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "vivazur_rigging.h"

namespace Controller::Rigging {

// Bone descriptions from which a skeleton is built; lives while one skeleton is being made.
class SkeletonBoneInfoArray {
 public:
  SkeletonBoneInfoArray();
  ~SkeletonBoneInfoArray();
  SkeletonBoneInfoArray(const SkeletonBoneInfoArray&) = delete;
  SkeletonBoneInfoArray& operator=(const SkeletonBoneInfoArray&) = delete;

  // rotation x, y, z, w; translation and scale x, y, z; parent empty for a root bone.
  void AddBone(int index, const std::string& name, const std::string& parent, const std::vector<float>& rotation,
               const std::vector<float>& translation, const std::vector<float>& scale);
  VKAI_HumanSkeletonBoneInfoArray* Get() const { return handle; }

 private:
  VKAI_HumanSkeletonBoneInfoArray* handle = nullptr;
};

// Made with std::make_shared and held by shared pointer; never copied.
class Skeleton {
 public:
  Skeleton() = default;
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  // Each Init replaces (and deletes) a handle already held.
  void InitFromBonemap(const std::vector<char>& bonemap);
  void InitFromBoneInfoArray(const SkeletonBoneInfoArray& info);
  void InitFromPtr(VKAI_HumanSkeleton* skl_ptr);
  // Null until an Init stored a handle.
  VKAI_HumanSkeleton* Get() const { return human_skeleton; }

  void SetRetargetConfig(const std::vector<char>& config);
  void SetCollidConfig(const std::vector<char>& config);
  void SolveArmCollision();
  void SetBoneLocalTR(const std::string& name, const glm::vec3& t, const glm::quat& q);
  // q comes back normalised (the identity for a zero rotation).
  void GetBoneLocalTR(const std::string& name, glm::vec3& t, glm::quat& q);
  // 8 floats a bone: translation, rotation x, y, z, w, uniform scale.
  void SetLocalTRS(const std::vector<float>& trs);
  void SetLocalTransform(const std::vector<float>& m);
  void GetLocalTransform(std::vector<float>& out) const;
  void GetGlobalTransform(std::vector<float>& out) const;
  void SetMocapRTS(const std::vector<float>& rts);
  void GetMocapRTS(std::vector<float>& out);
  void AdjustBindPoseAs(const Skeleton& source_skeleton);
  void RetargetFrom(const Skeleton& source_skeleton, bool flag);
  void GetCurFootToBindFootDert(glm::vec3& d);
  void TranslateRoot(const glm::vec3& t);
  void UpdateGlobalPose();
  void ResetToBindPose();
  void GetBonemap(std::vector<char>& out);
  void SaveBonemap(const std::string& path);
  int GetBoneCount() const;
  std::string GetBoneName(int index) const;

 private:
  bool Inited() const;
  bool SourceValid(const Skeleton& source_skeleton) const;
  void Replace(VKAI_HumanSkeleton* handle);

  VKAI_HumanSkeleton* human_skeleton = nullptr;
};

}  // namespace Controller::Rigging
