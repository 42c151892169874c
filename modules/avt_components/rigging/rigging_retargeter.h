// One avatar instance's hold on the AI library's human retargeter: it feeds the tracked body (or
// the BVH input's pose) in and reads one local transform per avatar bone out. Target settings
// that need the retargeter reset wait as pending configuration for the next frame's UpdateConifig.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "modules/avt_components/rigging/rigging_skeleton.h"
#include "vivazur_rigging.h"

namespace Controller::Rigging {

class Retargeter {
 public:
  Retargeter() = default;
  ~Retargeter();
  Retargeter(const Retargeter&) = delete;
  Retargeter& operator=(const Retargeter&) = delete;

  // Deletes the library objects; the stored settings stay.
  void Release();
  // Both library objects exist (a silent form of the check every setter makes).
  bool Ready() const { return retargeter && retargeter_result; }
  void InitFromBuffers(const std::vector<char>& config, const std::vector<char>& internal_bonemap,
                       const std::vector<char>& internal_retarget_config,
                       const std::vector<char>& target_retarget_config, const std::vector<char>& target_mirror_info,
                       const std::vector<char>& target_twist_info);
  void InitFromBundle(const std::vector<char>& bundle);

  // Immediate settings.
  void SetTargetUseCollision(bool use);
  void SetRetargetMapping(const std::vector<char>& mapping);
  void SetTargetFollowMode(VKAI_HumanFollowMode mode);
  void SetTargetFixModeTransScale(float x, float y, float z);
  void SetTargetTwistInfo(const std::vector<char>& info);
  void SetTargetUseEulerLimits(bool use);
  void SetTargetEulerLimitConfig(const std::vector<char>& config);
  void SetUseTargetMotion(bool use);
  void SetTargetMotionUseMotionController(bool use);
  void SetTargetMotionStartFromOrigin(bool start);
  void SetUseTwoHandsGesture(bool use);

  // Pending settings, applied by the next UpdateConifig.
  void SetTargetBonemap(const std::string& bonemap_data, const size_t& bonemap_hashcode);
  void ClearTargetBoneMap();
  void SetTargetCollisionConfig(const std::vector<char>& config);
  void SetTwoHandsGestureConfig(const std::vector<char>& config);

  // True when pending configuration was taken (the library retargeter is then reset).
  bool UpdateConifig();
  // rotation_mode counts clockwise quarter turns, human_rotation counter-clockwise ones.
  void SetRotationAndMirror(int rotation_mode, int human_rotation, bool mirror_x, bool mirror_y);
  void Process(VKAI_SceneState scene_state, int track_id, const std::vector<float>& internal_global_rts,
               const std::vector<int>& gesture_type, const std::vector<int>& foot_contacts);
  // 16 floats (a column-major matrix) per bone of the target bone map.
  void GetResultTargetLocalTransformArray(std::vector<float>& out);
  void GetResultTargetLocalRT(std::vector<float>& rotations, std::vector<float>& translations);
  void Reset();
  VKAI_HumanFollowMode GetTargetFollowMode() const;
  void CheckValidTrackIds(const std::vector<int>& ids);
  void CopyInternalSkeleton(std::shared_ptr<Skeleton>& out) const;

  void SetTargetFinalMirror(VKAI_HumanMirrorType type) { final_mirror_type = type; }
  const std::string& GetTargetBonemapData() const { return target_bonemap_data; }
  uint64_t GetTargetBonemapHashCode() const { return target_bonemap_hashcode; }
  // Turns p in its x-y plane by rotation counter-clockwise quarter turns.
  static void RotatePoint(VKAI_HumanRotation rotation, glm::vec3& p);
  // 0 negates x, 1 y, 2 both; other types leave p.
  static void MirrorPoint(VKAI_HumanMirrorType type, glm::vec3& p);
  void ProcessRotationAndMirror(glm::vec3& p) const;

 private:
  bool Inited() const;
  void DropRetargeter();
  // Takes a new library retargeter (null when refused) with a fresh result object.
  void Adopt(VKAI_HumanRetargeter* created);

  VKAI_HumanRetargeter* retargeter = nullptr;
  VKAI_HumanRetargeterResult* retargeter_result = nullptr;
  VKAI_HumanMirrorType final_mirror_type = 3;
  VKAI_HumanRotation rotation = 0;
  VKAI_HumanMirrorType mirror_type = 3;
  std::string target_bonemap_data;
  uint64_t target_bonemap_hashcode = 0;
  bool need_update_config = false;
  std::vector<char> target_collision_config;
  std::vector<char> two_hands_gesture_config;
};

}  // namespace Controller::Rigging
