/*
 * Drives the AI library's human retargeter through two handles, the retargeter and the result
 * object it writes to. An Init call creates both; Process then fills the result and the GetResult
 * methods copy from it. Some settings go straight to the library, while the bone map, collision
 * and two-hands gesture data are stored and flagged until UpdateConifig resets the library objects
 * and sends them. Methods that call the library for a setting, a frame or a result first ask
 * Inited, and without both handles they log a warning and change nothing. SetRotationAndMirror
 * keeps the turn and mirror it sent, so that ProcessRotationAndMirror can apply the same ones to
 * single points.
 */
#include "modules/avt_components/rigging/rigging_retargeter.h"

#include "modules/avt_components/rigging/ai_buffers.h"
#include "utils/log.h"

namespace Controller::Rigging {

namespace {

// Degrees of the host's clockwise rotation mode and of the human result's counter-clockwise
// rotation, by value 1 to 3; other values turn nothing.
int ModeDegrees(int rotation_mode) {
  // Converts to counter-clockwise degrees, so that the sum with HumanDegrees makes sense: one
  // clockwise quarter turn equals 270 degrees the other way.
  switch (rotation_mode) {
    case 1: return 270;
    case 2: return 180;
    case 3: return 90;
    default: return 0;
  }
}

int HumanDegrees(int human_rotation) {
  switch (human_rotation) {
    case 1: return 90;
    case 2: return 180;
    case 3: return 270;
    default: return 0;
  }
}

}  // namespace

Retargeter::~Retargeter() { Release(); }

void Retargeter::Release() {
  VKAI_DeleteHumanRetargeter(retargeter);
  // With null handles later calls stop at Inited instead of reaching a deleted object; a new Init
  // call makes the object usable again.
  retargeter = nullptr;
  VKAI_DeleteHumanRetargeterResult(retargeter_result);
  retargeter_result = nullptr;
}

bool Retargeter::Inited() const {
  if (retargeter && retargeter_result) return true;
  KLOGW(LOG_MODULE_AVT, "retargeter hasn't been inited! Nothing happened.");
  return false;
}

// Runs before the new retargeter is created, so the old and the new one do not exist together. The
// result object stays until Adopt replaces it.
void Retargeter::DropRetargeter() {
  if (retargeter) VKAI_DeleteHumanRetargeter(retargeter);
  retargeter = nullptr;
}

// The bone map and collision data belonged to the previous target and are dropped; hash 0 lets the
// same map be set again. The two-hands gesture config and the pending flag are kept. With a null
// created the result object is still made, but Inited then fails and the setters do nothing.
void Retargeter::Adopt(VKAI_HumanRetargeter* created) {
  retargeter = created;
  if (retargeter_result) VKAI_DeleteHumanRetargeterResult(retargeter_result);
  retargeter_result = VKAI_NewHumanRetargeterResult();
  target_bonemap_data.clear();
  target_bonemap_hashcode = 0;
  target_collision_config.clear();
  // Must follow the creation of the result object, because the setter checks both handles.
  // UpdateConifig turns collision on again once it has a config to send.
  SetTargetUseCollision(false);
}

void Retargeter::InitFromBuffers(const std::vector<char>& config, const std::vector<char>& internal_bonemap,
                                 const std::vector<char>& internal_retarget_config,
                                 const std::vector<char>& target_retarget_config,
                                 const std::vector<char>& target_mirror_info,
                                 const std::vector<char>& target_twist_info) {
  DropRetargeter();
  Adopt(VKAI_NewHumanRetargeterFromBuffers(
      config.data(), AILength(config.size()), internal_bonemap.data(), AILength(internal_bonemap.size()),
      internal_retarget_config.data(), AILength(internal_retarget_config.size()), target_retarget_config.data(),
      AILength(target_retarget_config.size()), target_mirror_info.data(), AILength(target_mirror_info.size()),
      target_twist_info.data(), AILength(target_twist_info.size())));
}

void Retargeter::InitFromBundle(const std::vector<char>& bundle) {
  DropRetargeter();
  Adopt(VKAI_NewHumanRetargeterFromBundle(bundle.data(), AILength(bundle.size())));
}

// This and the setters down to SetUseTwoHandsGesture keep no copy of their value here, so Adopt
// has nothing to replay to a new retargeter and the caller must set them again after an Init call.
void Retargeter::SetTargetUseCollision(bool use) {
  if (Inited()) VKAI_HumanRetargeterSetUseCollision(retargeter, use);
}

void Retargeter::SetRetargetMapping(const std::vector<char>& mapping) {
  if (Inited()) VKAI_HumanRetargeterSetRetargetConfig(retargeter, mapping.data(), AILength(mapping.size()));
}

void Retargeter::SetTargetFollowMode(VKAI_HumanFollowMode mode) {
  if (Inited()) VKAI_HumanRetargeterSetFollowMode(retargeter, mode);
}

void Retargeter::SetTargetFixModeTransScale(float x, float y, float z) {
  if (Inited()) VKAI_HumanRetargeterSetFixModeTransScale(retargeter, x, y, z);
}

void Retargeter::SetTargetTwistInfo(const std::vector<char>& info) {
  if (Inited()) VKAI_HumanRetargeterSetTwistInfo(retargeter, info.data(), AILength(info.size()));
}

void Retargeter::SetTargetUseEulerLimits(bool use) {
  if (Inited()) VKAI_HumanRetargeterSetUseEulerLimits(retargeter, use);
}

void Retargeter::SetTargetEulerLimitConfig(const std::vector<char>& config) {
  if (Inited()) VKAI_HumanRetargeterSetEulerLimitConfig(retargeter, config.data(), AILength(config.size()));
}

void Retargeter::SetUseTargetMotion(bool use) {
  if (Inited()) VKAI_HumanRetargeterSetUseTargetMotion(retargeter, use);
}

void Retargeter::SetTargetMotionUseMotionController(bool use) {
  if (Inited()) VKAI_HumanRetargeterSetTargetMotionUseMotionController(retargeter, use);
}

void Retargeter::SetTargetMotionStartFromOrigin(bool start) {
  if (Inited()) VKAI_HumanRetargeterSetTargetMotionStartFromOrigin(retargeter, start);
}

void Retargeter::SetUseTwoHandsGesture(bool use) {
  if (Inited()) VKAI_HumanRetargeterSetUseTwoHandsGesture(retargeter, use);
}

void Retargeter::SetTargetBonemap(const std::string& bonemap_data, const size_t& bonemap_hashcode) {
  if (!Inited()) return;
  // The hash alone decides whether a map is new: with 7 stored, another map with hash 7 is ignored
  // even if its text differs. 0 stands for no map and is refused.
  if (bonemap_hashcode == 0 || bonemap_hashcode == target_bonemap_hashcode || bonemap_data.empty()) return;
  target_bonemap_data = bonemap_data;
  target_bonemap_hashcode = bonemap_hashcode;
  need_update_config = true;
}

// Touches only the stored state; the library is not called. Lowering the flag also holds back a
// collision or gesture config still waiting, which stays stored until a later setter raises the
// flag again.
void Retargeter::ClearTargetBoneMap() {
  if (!Inited()) return;
  target_bonemap_data.clear();
  target_bonemap_hashcode = 0;
  need_update_config = false;
}

void Retargeter::SetTargetCollisionConfig(const std::vector<char>& config) {
  // An empty config is ignored, so it cannot be used to remove one; a stored collision config goes
  // away in Adopt.
  if (!Inited() || config.empty()) return;
  target_collision_config = config;
  need_update_config = true;
}

void Retargeter::SetTwoHandsGestureConfig(const std::vector<char>& config) {
  if (!Inited() || config.empty()) return;
  two_hands_gesture_config = config;
  need_update_config = true;
}

bool Retargeter::UpdateConifig() {
  if (!Inited() || !need_update_config) return false;
  // Lowered before the work, so each pending change is taken once, also when the method returns
  // early below.
  need_update_config = false;
  Reset();
  // Without a bone map only the reset happens, and the result is still true. A collision config
  // set first thus stays stored: the later SetTargetBonemap raises the flag again, and the next
  // update sends both.
  if (target_bonemap_data.empty()) return true;
  VKAI_HumanRetargeterSetTargetBonemap(retargeter, 0, target_bonemap_data.data(), target_bonemap_data.size());
  if (!two_hands_gesture_config.empty())
    VKAI_HumanRetargeterSetTwoHandsGestureConfig(retargeter, two_hands_gesture_config.data(),
                                                 AILength(two_hands_gesture_config.size()));
  if (!target_collision_config.empty()) {
    SetTargetUseCollision(true);
    VKAI_HumanRetargeterSetCollisionConfig(retargeter, target_collision_config.data(),
                                           AILength(target_collision_config.size()));
  }
  return true;
}

void Retargeter::SetRotationAndMirror(int rotation_mode, int human_rotation, bool mirror_x, bool mirror_y) {
  if (!Inited()) return;
  // Mode 1 with human rotation 2 gives 270 + 180 = 450, which wraps to 90 and rotation 1. Mode 1
  // with human rotation 1 gives 360, which wraps to 0: the two cancel.
  const int angle = (ModeDegrees(rotation_mode) + HumanDegrees(human_rotation)) % 360;
  rotation = angle / 90;
  VKAI_HumanRetargeterSetCCWRot(retargeter, rotation);
  // The final mirror toggles the requested one, so mirroring the same axis twice cancels: mirror_x
  // with final type 0 ends as no mirror, mirror_y with final type 0 as both axes.
  switch (final_mirror_type) {
    case 0: mirror_x = !mirror_x; break;
    case 1: mirror_y = !mirror_y; break;
    case 2:
      mirror_x = !mirror_x;
      mirror_y = !mirror_y;
      break;
    default: break;
  }
  // Same coding as MirrorPoint: 0 for x, 1 for y, 2 for both, 3 for none.
  mirror_type = mirror_x && mirror_y ? 2 : mirror_x ? 0 : mirror_y ? 1 : 3;
  VKAI_HumanRetargeterSetMirrorType(retargeter, mirror_type);
}

// The output stays in retargeter_result until the getters fetch it, so they must be called after
// this and before a Reset.
void Retargeter::Process(VKAI_SceneState scene_state, int track_id, const std::vector<float>& internal_global_rts,
                         const std::vector<int>& gesture_type, const std::vector<int>& foot_contacts) {
  if (!Inited()) return;
  VKAI_HumanRetargeterProcess2Result(retargeter, scene_state, track_id, internal_global_rts.data(),
                                     AILength(internal_global_rts.size()), gesture_type.data(),
                                     AILength(gesture_type.size()), foot_contacts.data(),
                                     AILength(foot_contacts.size()), retargeter_result);
}

void Retargeter::GetResultTargetLocalTransformArray(std::vector<float>& out) {
  if (!Inited()) return;
  int count = 0;
  const float* p = VKAI_HumanRetargeterGetTargetTransformArrayFromResult(retargeter_result, &count);
  CopyFromAI(p, count, out);
}

void Retargeter::GetResultTargetLocalRT(std::vector<float>& rotations, std::vector<float>& translations) {
  if (!Inited()) return;
  int count = 0;
  const float* p = VKAI_HumanRetargeterGetTargetLocalRotationFromResult(retargeter_result, &count);
  CopyFromAI(p, count, rotations);
  // Cleared so that the length of the rotations cannot be taken for that of the translations if
  // the second call leaves count alone.
  count = 0;
  p = VKAI_HumanRetargeterGetTargetLocalTranslationFromResult(retargeter_result, &count);
  CopyFromAI(p, count, translations);
}

// Both objects are reset together, so no result of an earlier frame is left beside a fresh
// retargeter.
void Retargeter::Reset() {
  if (!Inited()) return;
  VKAI_ResetHumanRetargeter(retargeter);
  VKAI_ResetHumanRetargeterResult(retargeter_result);
}

VKAI_HumanFollowMode Retargeter::GetTargetFollowMode() const {
  // -1 tells the caller that there is no retargeter to ask.
  if (!Inited()) return -1;
  return VKAI_HumanRetargeterGetTargetFollowMode(retargeter);
}

void Retargeter::CheckValidTrackIds(const std::vector<int>& ids) {
  if (Inited()) VKAI_HumanRetargeterCheckValidTrackIds(retargeter, ids.data(), int64_t(ids.size()));
}

void Retargeter::CopyInternalSkeleton(std::shared_ptr<Skeleton>& out) const {
  if (!Inited()) return;
  auto copy = std::make_shared<Skeleton>();
  // The new Skeleton takes over the library's copy and deletes it in its destructor. If the
  // library returns null, InitFromPtr refuses it and out receives a skeleton without a handle.
  copy->InitFromPtr(VKAI_HumanRetargeterCopyInternalSkeleton(retargeter));
  out = std::move(copy);
}

void Retargeter::RotatePoint(VKAI_HumanRotation rotation, glm::vec3& p) {
  // Both are saved first, because each case overwrites p.x before it needs the old value: (2, 1)
  // with rotation 1 becomes (-1, 2).
  const float x = p.x, y = p.y;
  switch (rotation) {
    case 1: p.x = -y, p.y = x; break;
    case 2: p.x = -x, p.y = -y; break;
    case 3: p.x = y, p.y = -x; break;
    default: break;
  }
}

void Retargeter::MirrorPoint(VKAI_HumanMirrorType type, glm::vec3& p) {
  switch (type) {
    case 0: p.x = -p.x; break;
    case 1: p.y = -p.y; break;
    case 2: p.x = -p.x, p.y = -p.y; break;
    default: break;
  }
}

// The order matters. With rotation 1 and mirror type 0, (2, 1) turns to (-1, 2) and mirrors to (1,
// 2); mirroring first would give (-1, -2).
void Retargeter::ProcessRotationAndMirror(glm::vec3& p) const {
  RotatePoint(rotation, p);
  MirrorPoint(mirror_type, p);
}

}  // namespace Controller::Rigging
