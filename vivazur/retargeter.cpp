// The human retargeter: an internal skeleton posed from tracked bodies, retargeted by role onto
// the target skeleton of the avatar's bonemap.
#include <algorithm>
#include <array>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

#include "json_text.h"
#include "rigging.h"
#include "standin.h"

using vz::Kind;

namespace {

using nlohmann::json;

// The six creation buffers, in the order of VKAI_NewHumanRetargeterFromBuffers.
constexpr std::array<const char*, 6> kBufferNames = {"config",
                                                     "internal_bonemap",
                                                     "internal_retarget_config",
                                                     "target_retarget_config",
                                                     "target_mirror_info",
                                                     "target_twist_info"};

// Shared end of both constructors. Everything is checked while a unique_ptr owns the object, so a
// refused buffer frees the half-built retargeter and returns null. Buffers are addressed by
// position, in the order of kBufferNames.
VKAI_HumanRetargeter* Build(const std::array<std::string, 6>& buffers) {
  const std::string& config = buffers[0];
  const json settings = vz::ParseText(config);
  if (!settings.is_object()) return nullptr;
  auto r = std::make_unique<VKAI_HumanRetargeter>();
  r->internal = VKAI_HumanSkeleton::FromBonemap(buffers[1].data(), buffers[1].size());
  std::unordered_map<std::string, std::string> internal_roles;
  // Only the internal skeleton is built here. The target roles are parsed now but wait in
  // target_roles until VKAI_HumanRetargeterSetTargetBonemap supplies a skeleton to put them on.
  if (!r->internal || !vz::ParseRoles(buffers[2].data(), buffers[2].size(), internal_roles) ||
      !vz::ParseRoles(buffers[3].data(), buffers[3].size(), r->target_roles))
    return nullptr;
  // Buffers 4 and 5, the mirror and twist info, are checked for syntax only and then kept as text.
  for (size_t i = 4; i < buffers.size(); ++i)
    if (!vz::IsJsonOrEmpty(buffers[i].data(), buffers[i].size())) return nullptr;
  r->internal->SetRoles(std::move(internal_roles));
  auto mode = settings.find("follow_mode");
  if (mode != settings.end()) {
    // A missing follow_mode leaves the default 0, but one that is present must be an integer: 2 is
    // taken, while 2.0 or a quoted 2 refuses the whole retargeter.
    if (!mode->is_number_integer()) return nullptr;
    r->follow_mode = mode->get<int>();
  }
  for (size_t i = 0; i < buffers.size(); ++i) r->texts[kBufferNames[i]] = buffers[i];
  // Registration is the last step, so a failed build never leaves an entry behind, and without it
  // Live would turn the handle away in each later call. From here on the caller holds the object
  // and gives it back through VKAI_DeleteHumanRetargeter.
  VKAI_HumanRetargeter* p = r.release();
  vz::Register(p, Kind::Retargeter);
  return p;
}

// Guards the entry points: the handle has to pass as a registered retargeter before a field is
// read.
VKAI_HumanRetargeter* Live(VKAI_HumanRetargeter* r) { return vz::IsLive(r, Kind::Retargeter) ? r : nullptr; }
// Overload for results, checked under their own kind, so the argument type decides which check
// runs.
VKAI_HumanRetargeterResult* Live(VKAI_HumanRetargeterResult* r) {
  return vz::IsLive(r, Kind::RetargeterResult) ? r : nullptr;
}

// Records a switch or number under the name of the call that set it. A dead handle is ignored
// without a sign to the caller, except for the trace line.
void SetValue(const char* name, VKAI_HumanRetargeter* r, double v) {
  vz::Trace(name, r, v);
  if (Live(r)) r->values[name] = v;
}

// Stores a JSON configuration under the call's name; 0 for text that is not JSON.
int SetText(const char* name, VKAI_HumanRetargeter* r, const char* text, int length) {
  vz::Trace(name, r, length);
  if (!Live(r) || length < 0 || !vz::IsJsonOrEmpty(text, size_t(length))) return 0;
  // The key is the name of the call, not one of kBufferNames, so a text set later is stored beside
  // the creation buffers and doesn't replace them.
  r->texts[name] = vz::Text(text, length);
  return 1;
}

// Shared by the three result getters. The pointer leads into the result itself and goes stale when
// that result is processed into again, reset or deleted.
const float* Values(VKAI_HumanRetargeterResult* result, std::vector<float> VKAI_HumanRetargeterResult::*list,
                    int* count) {
  // Zeroed before the handle check so that the early return also leaves a defined count.
  if (count) *count = 0;
  if (!Live(result)) return nullptr;
  const std::vector<float>& v = result->*list;
  if (count) *count = int(v.size());
  return v.empty() ? nullptr : v.data();
}

// Empties the three arrays together, since they describe the same bones and must not come from
// different frames. A cleared vector keeps its capacity, so a result reused every frame seldom has
// to allocate.
void Clear(VKAI_HumanRetargeterResult& result) {
  result.transforms.clear();
  result.rotations.clear();
  result.translations.clear();
}

}  // namespace

extern "C" {

VKAI_HumanRetargeter* VKAI_NewHumanRetargeterFromBuffers(
    const char* config, int config_length, const char* internal_bonemap, int internal_bonemap_length,
    const char* internal_retarget_config, int internal_retarget_config_length, const char* target_retarget_config,
    int target_retarget_config_length, const char* target_mirror_info, int target_mirror_info_length,
    const char* target_twist_info, int target_twist_info_length) {
  // Only the lengths go into the trace, not the configuration texts.
  vz::Trace("VKAI_NewHumanRetargeterFromBuffers", config_length, internal_bonemap_length,
            internal_retarget_config_length, target_retarget_config_length, target_mirror_info_length,
            target_twist_info_length);
  // The order of this list is what ties each argument to its meaning in Build; swapping two
  // entries would still compile.
  return Build({vz::Text(config, config_length), vz::Text(internal_bonemap, internal_bonemap_length),
                vz::Text(internal_retarget_config, internal_retarget_config_length),
                vz::Text(target_retarget_config, target_retarget_config_length),
                vz::Text(target_mirror_info, target_mirror_info_length),
                vz::Text(target_twist_info, target_twist_info_length)});
}

// Takes one JSON object whose members are the six buffers, turns each member back into text and
// joins the path of the other constructor, so both apply the same checks.
VKAI_HumanRetargeter* VKAI_NewHumanRetargeterFromBundle(const char* bundle, int length) {
  vz::Trace("VKAI_NewHumanRetargeterFromBundle", length);
  // Must come before the cast to size_t, where a negative length would turn into a huge one.
  if (!bundle || length <= 0) return nullptr;
  const json j = vz::ParseText({bundle, size_t(length)});
  if (!j.is_object()) return nullptr;
  std::array<std::string, 6> buffers;
  for (size_t i = 0; i < buffers.size(); ++i) {
    auto it = j.find(kBufferNames[i]);
    // For a bundle with "config": {"follow_mode": 2}, buffers[0] becomes {"follow_mode":2} and
    // Build sets the mode to 2. A missing or null member stays an empty string.
    if (it != j.end() && !it->is_null()) buffers[i] = it->dump();
  }
  return Build(buffers);
}

void VKAI_DeleteHumanRetargeter(VKAI_HumanRetargeter* r) {
  // The kind has to be the one Build registered the handle under.
  vz::DeleteHandle("VKAI_DeleteHumanRetargeter", r, Kind::Retargeter);
}

// Makes an empty result that isn't tied to a retargeter. Its getters return null until a process
// call succeeds, and the arrays are sized to the target on each pass.
VKAI_HumanRetargeterResult* VKAI_NewHumanRetargeterResult(void) {
  auto* result = new VKAI_HumanRetargeterResult;
  vz::Register(result, Kind::RetargeterResult);
  vz::Trace("VKAI_NewHumanRetargeterResult");
  return result;
}

void VKAI_DeleteHumanRetargeterResult(VKAI_HumanRetargeterResult* result) {
  vz::DeleteHandle("VKAI_DeleteHumanRetargeterResult", result, Kind::RetargeterResult);
}

void VKAI_HumanRetargeterSetUseCollision(VKAI_HumanRetargeter* r, bool use) {
  // The bool is stored as a double, 1 for true and 0 for false, like the other switches set
  // through SetValue.
  SetValue("VKAI_HumanRetargeterSetUseCollision", r, use);
}

int VKAI_HumanRetargeterSetRetargetConfig(VKAI_HumanRetargeter* r, const char* config, int length) {
  vz::Trace("VKAI_HumanRetargeterSetRetargetConfig", r, length);
  std::unordered_map<std::string, std::string> roles;
  // Parsing goes into a local map, so a refused text leaves the current roles as they were.
  if (!Live(r) || length < 0 || !vz::ParseRoles(config, size_t(length), roles)) return 0;
  // Copy first, move second: target_roles must keep its own set for a target installed later, and
  // after the move the local map can't be relied on.
  r->target_roles = roles;
  if (r->target) r->target->SetRoles(std::move(roles));
  return 1;
}

void VKAI_HumanRetargeterSetFollowMode(VKAI_HumanRetargeter* r, VKAI_HumanFollowMode mode) {
  vz::Trace("VKAI_HumanRetargeterSetFollowMode", r, mode);
  // Overrides the mode read from the config buffer. The value isn't checked against a range.
  if (Live(r)) r->follow_mode = mode;
}

VKAI_HumanFollowMode VKAI_HumanRetargeterGetTargetFollowMode(VKAI_HumanRetargeter* r) {
  vz::Trace("VKAI_HumanRetargeterGetTargetFollowMode", r);
  return Live(r) ? r->follow_mode : -1;
}

void VKAI_HumanRetargeterSetFixModeTransScale(VKAI_HumanRetargeter* r, float x, float y, float z) {
  vz::Trace("VKAI_HumanRetargeterSetFixModeTransScale", r, x, y, z);
  if (!Live(r)) return;
  // The three axes need separate entries because values holds one number per name, so these keys
  // are not the name of the call.
  r->values["fix_mode_trans_scale_x"] = x;
  r->values["fix_mode_trans_scale_y"] = y;
  r->values["fix_mode_trans_scale_z"] = z;
}

int VKAI_HumanRetargeterSetTwistInfo(VKAI_HumanRetargeter* r, const char* info, int length) {
  return SetText("VKAI_HumanRetargeterSetTwistInfo", r, info, length);
}

void VKAI_HumanRetargeterSetUseEulerLimits(VKAI_HumanRetargeter* r, bool use) {
  SetValue("VKAI_HumanRetargeterSetUseEulerLimits", r, use);
}

int VKAI_HumanRetargeterSetEulerLimitConfig(VKAI_HumanRetargeter* r, const char* config, int length) {
  return SetText("VKAI_HumanRetargeterSetEulerLimitConfig", r, config, length);
}

void VKAI_HumanRetargeterSetUseTargetMotion(VKAI_HumanRetargeter* r, bool use) {
  SetValue("VKAI_HumanRetargeterSetUseTargetMotion", r, use);
}

void VKAI_HumanRetargeterSetTargetMotionUseMotionController(VKAI_HumanRetargeter* r, bool use) {
  SetValue("VKAI_HumanRetargeterSetTargetMotionUseMotionController", r, use);
}

void VKAI_HumanRetargeterSetTargetMotionStartFromOrigin(VKAI_HumanRetargeter* r, bool start) {
  SetValue("VKAI_HumanRetargeterSetTargetMotionStartFromOrigin", r, start);
}

void VKAI_HumanRetargeterSetUseTwoHandsGesture(VKAI_HumanRetargeter* r, bool use) {
  SetValue("VKAI_HumanRetargeterSetUseTwoHandsGesture", r, use);
}

int VKAI_HumanRetargeterSetTwoHandsGestureConfig(VKAI_HumanRetargeter* r, const char* config, int length) {
  return SetText("VKAI_HumanRetargeterSetTwoHandsGestureConfig", r, config, length);
}

int VKAI_HumanRetargeterSetCollisionConfig(VKAI_HumanRetargeter* r, const char* config, int length) {
  return SetText("VKAI_HumanRetargeterSetCollisionConfig", r, config, length);
}

// Installs or replaces the target skeleton, without which VKAI_HumanRetargeterProcess2Result
// returns 0. Only space 0 is accepted.
int VKAI_HumanRetargeterSetTargetBonemap(VKAI_HumanRetargeter* r, int space, const char* bonemap, size_t length) {
  vz::Trace("VKAI_HumanRetargeterSetTargetBonemap", r, space, length);
  if (!Live(r) || space != 0) return 0;
  auto target = VKAI_HumanSkeleton::FromBonemap(bonemap, length);
  // The new skeleton is complete before the old one is replaced, so a bad bonemap leaves the
  // previous target in use.
  if (!target) return 0;
  // Applies the roles kept since creation or the last retarget config, so the config and the
  // bonemap may be set in either order.
  target->SetRoles(r->target_roles);
  r->target = std::move(target);
  return 1;
}

void VKAI_HumanRetargeterSetCCWRot(VKAI_HumanRetargeter* r, VKAI_HumanRotation rotation) {
  vz::Trace("VKAI_HumanRetargeterSetCCWRot", r, rotation);
  if (Live(r)) r->rotation = rotation;
}

void VKAI_HumanRetargeterSetMirrorType(VKAI_HumanRetargeter* r, VKAI_HumanMirrorType mirror) {
  vz::Trace("VKAI_HumanRetargeterSetMirrorType", r, mirror);
  if (Live(r)) r->mirror = mirror;
}

// Runs one frame: the global records pose the internal skeleton, the target takes its pose from
// that by role, and the target's local pose is written to the result. Returns 1 on success and 0
// when nothing was produced.
int VKAI_HumanRetargeterProcess2Result(VKAI_HumanRetargeter* r, VKAI_SceneState scene_state, int track_id,
                                       const float* rts, int rts_count, const int* gesture_types, int gesture_count,
                                       const int* foot_contacts, int foot_count, VKAI_HumanRetargeterResult* result) {
  vz::Trace("VKAI_HumanRetargeterProcess2Result", r, scene_state, track_id, rts, rts_count, gesture_types,
            gesture_count, foot_contacts, foot_count, result);
  if (!Live(r) || !Live(result)) return 0;
  // Clearing comes before the remaining checks, so a call refused below leaves an empty result and
  // not the pose of the frame before.
  Clear(*result);
  // rts_count is in floats, 8 per internal bone, so a skeleton of 2 bones needs exactly 16. A null
  // rts passes only when the skeleton has no bones.
  if (!r->target || rts_count != int(r->internal->bones.size()) * 8 || (rts_count && !rts)) return 0;
  r->internal->SetGlobalRTS(rts);
  // False means translations are not copied, only rotations, so the target keeps its own bone
  // offsets. The internal pose must be set first, as it is the source.
  r->target->RetargetFrom(*r->internal, false);
  r->processed = true;
  // Set together with processed and only after a pass has gone through, which is what
  // VKAI_HumanRetargeterCheckValidTrackIds relies on.
  r->last_track_id = track_id;
  const size_t n = r->target->bones.size();
  // A target of 2 bones gets 32, 8 and 6 floats. The sizes must be set before the loop, which
  // writes through raw addresses.
  result->transforms.resize(n * 16);
  result->rotations.resize(n * 4);
  result->translations.resize(n * 3);
  for (size_t b = 0; b < n; ++b) {
    const vz::Pose& p = r->target->bones[b].local;
    // glm stores matrices by column, so the translation lands in floats 12 to 14 of each block of
    // 16. The matrix is a temporary that lives until the end of this statement; keeping its
    // pointer for later would leave it dangling.
    std::memcpy(&result->transforms[b * 16], glm::value_ptr(r->target->LocalMatrix(int(b))), 16 * sizeof(float));
    std::memcpy(&result->rotations[b * 4], p.r, 4 * sizeof(float));
    std::memcpy(&result->translations[b * 3], p.t, 3 * sizeof(float));
  }
  return 1;
}

// count is in floats, so divide by 16 for bones; blocks follow the order of the target's bones.
const float* VKAI_HumanRetargeterGetTargetTransformArrayFromResult(VKAI_HumanRetargeterResult* result, int* count) {
  vz::Trace("VKAI_HumanRetargeterGetTargetTransformArrayFromResult", result, count);
  return Values(result, &VKAI_HumanRetargeterResult::transforms, count);
}

// Four floats per bone, copied from the local pose in x, y, z, w order.
const float* VKAI_HumanRetargeterGetTargetLocalRotationFromResult(VKAI_HumanRetargeterResult* result, int* count) {
  vz::Trace("VKAI_HumanRetargeterGetTargetLocalRotationFromResult", result, count);
  return Values(result, &VKAI_HumanRetargeterResult::rotations, count);
}

const float* VKAI_HumanRetargeterGetTargetLocalTranslationFromResult(VKAI_HumanRetargeterResult* result,
                                                                    int* count) {
  vz::Trace("VKAI_HumanRetargeterGetTargetLocalTranslationFromResult", result, count);
  return Values(result, &VKAI_HumanRetargeterResult::translations, count);
}

// Returns both skeletons to their rest pose and forgets the last tracked body. Configuration,
// roles and the target itself stay, so processing can go on without setting up again.
void VKAI_ResetHumanRetargeter(VKAI_HumanRetargeter* r) {
  vz::Trace("VKAI_ResetHumanRetargeter", r);
  if (!Live(r)) return;
  r->internal->ResetToRest();
  if (r->target) r->target->ResetToRest();
  r->processed = false;
}

void VKAI_ResetHumanRetargeterResult(VKAI_HumanRetargeterResult* result) {
  vz::Trace("VKAI_ResetHumanRetargeterResult", result);
  if (Live(result)) Clear(*result);
}

int VKAI_HumanRetargeterCheckValidTrackIds(VKAI_HumanRetargeter* r, const int* ids, int64_t count) {
  vz::Trace("VKAI_HumanRetargeterCheckValidTrackIds", r, ids, count);
  // The processed flag is needed because last_track_id starts at 0 and would otherwise match an id
  // 0 before a body was ever processed.
  if (!Live(r) || !r->processed || !ids || count <= 0) return 0;
  // Answers 1 when the body of the last successful pass is still listed: after track 7, ids {3, 7}
  // give 1 and {3} gives 0.
  return std::find(ids, ids + count, r->last_track_id) != ids + count ? 1 : 0;
}

VKAI_HumanSkeleton* VKAI_HumanRetargeterCopyInternalSkeleton(VKAI_HumanRetargeter* r) {
  vz::Trace("VKAI_HumanRetargeterCopyInternalSkeleton", r);
  if (!Live(r)) return nullptr;
  // The skeleton's members are held by value, so the copy shares no storage with the retargeter
  // and outlives it. It is registered as a skeleton in its own right, and the caller has to delete
  // it.
  auto* copy = new VKAI_HumanSkeleton(*r->internal);
  vz::Register(copy, Kind::HumanSkeleton);
  return copy;
}

}  // extern "C"
