/*
 * Turns the host's float arrays into animation clips and places them in a layer as a state or in a
 * mixer as a unit. The two builders check the timing first, then each array against the number of
 * floats its track reads, and create the clip only when nothing has been refused, so a failed call
 * leaves nothing half-made. Callers stop on a null clip and otherwise pass it to AddClipState or
 * AddClipUnit. A uid of 0 from the layer or mixer means it was not taken, and then neither the
 * Entry transition nor playback changes.
 */
#include "core/api/api_track_clip.h"

#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/animation_math/frames_data.h"
#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/state.h"
#include "animator/state_machine/transition.h"
#include "utils/log.h"

namespace kelo::anim_api {
namespace {

using animator::AnimationClip;
using animator::FramesData;
using animator::FramesDataBase;
using animator::Pair;
using animator::PairType;

constexpr int kVec3Floats = 3;
constexpr int kQuatFloats = 4;

// The first factor is widened, so the whole product is computed in 64 bits. 100000 frames of 10000
// bones with 4 floats each make 4000000000, which no longer fits in an int.
int64_t FloatsOf(int frameNum, int64_t units, int perUnit) { return int64_t{frameNum} * units * perUnit; }

std::shared_ptr<AnimationClip> NewClip(std::string const& name, ClipTiming const& timing) {
  return std::make_shared<AnimationClip>(timing.frameNum, timing.fps, timing.isLoop != 0, name + "_clip");
}

// Both start and end are included in the range. T must agree with the floats per unit used in the
// size check: 3 for vec3, 4 for quat and 1 for float. The array must have passed ArrayHolds before
// it gets here.
template <typename T>
std::shared_ptr<FramesDataBase> Track(FloatArray array, ClipTiming const& timing, int start, int end,
                                      std::string name) {
  return std::make_shared<FramesData<T>>(array.data, array.length, timing.frameNum, start, end, std::move(name),
                                         timing.internalLerp != 0);
}

// Whether the weight track is built, after checking what it reads; false with `refused` set
// when the call must stop.
bool WeightTrackWanted(const char* api, ClipTiming const& timing, Pair const* pair, WeightArrays const& weights,
                       bool& refused) {
  // A missing pair or a negative index means that no weights were asked for. That is not an error,
  // so refused stays as it is and the bones may still make a clip.
  if (pair == nullptr || weights.start < 0 || weights.end < 0) return false;
  if (weights.end < weights.start) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) _bsEndIndex = {} is below _bsStartIndex = {}", api, weights.end, weights.start);
    refused = true;
    return false;
  }
  // Both ends count, so indices 0 to 51 are 52 weights, and 10 frames of them need 520 floats.
  // Widening before the subtraction keeps the added 1 from overflowing.
  const int64_t units = int64_t{weights.end} - weights.start + 1;
  refused = !ArrayHolds(api, "expression", weights.weights, FloatsOf(timing.frameNum, units, 1));
  return !refused;
}

// Gives three outcomes: true to build the tracks, false alone when no bones were asked for, and
// false with refused set when the call must stop. The type is tested before the cast, since only a
// NodeTrees pair may be treated as one.
bool BoneTracksWanted(const char* api, ClipTiming const& timing, Pair* pair, BoneArrays const& bones, bool& refused) {
  if (pair == nullptr || bones.boneNum < 1) return false;
  // Only a bone pair has the bone names a map is checked against.
  if (pair->type != PairType::NodeTrees || !static_cast<animator::PairNodeTrees*>(pair)->CheckIndexNameMap(bones.boneMap)) {
    KLOGE(LOG_MODULE_ANIMATION, "CheckIndexNameMap Failed!!! stop add state");
    refused = true;
    return false;
  }
  // Stops at the first array that fails, so only that one is logged. For 5 frames of 2 bones the
  // needs are 30, 40 and 30 floats.
  refused = !(ArrayHolds(api, "translate", bones.translate, FloatsOf(timing.frameNum, bones.boneNum, kVec3Floats)) &&
              ArrayHolds(api, "rotate", bones.rotate, FloatsOf(timing.frameNum, bones.boneNum, kQuatFloats)) &&
              ArrayHolds(api, "scale", bones.scale, FloatsOf(timing.frameNum, bones.boneNum, kVec3Floats)));
  return !refused;
}

}  // namespace

// Must run before the size checks: with a frame count of 0 or less the needed size would not be
// positive, and any non-null array would pass.
bool TimingHolds(const char* api, ClipTiming const& timing) {
  if (timing.frameNum < 1) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) frameNum = {} but at least 1 frame is needed", api, timing.frameNum);
    return false;
  }
  // Written as a negated condition so that NaN and infinity are refused along with zero and
  // negative rates.
  if (!(std::isfinite(timing.fps) && timing.fps > 0.0f)) {
    KLOGE(LOG_MODULE_ANIMATION, "({}) fps = {} is not positive and finite", api, timing.fps);
    return false;
  }
  return true;
}

// A longer array is accepted. A null pointer is refused whatever length comes with it, and has its
// own message.
bool ArrayHolds(const char* api, const char* what, FloatArray array, int64_t needed) {
  if (array.data != nullptr && array.length >= needed) return true;
  if (array.data == nullptr)
    KLOGE(LOG_MODULE_ANIMATION, "({}) {} is null but {} floats are read", api, what, needed);
  else
    KLOGE(LOG_MODULE_ANIMATION, "({}) {} holds {} floats but {} are read", api, what, array.length, needed);
  return false;
}

std::shared_ptr<AnimationClip> BuildTrackClip(const char* api, std::string const& name, ClipTiming const& timing,
                                              std::shared_ptr<Pair> const& bonePair, BoneArrays const& bones,
                                              std::shared_ptr<Pair> const& weightPair, WeightArrays const& weights) {
  if (!TimingHolds(api, timing)) return nullptr;
  bool refused = false;
  const bool weightTrack = WeightTrackWanted(api, timing, weightPair.get(), weights, refused);
  // Tested after each check, because the bone check can assign refused again and would wipe out a
  // refusal of the weights.
  if (refused) return nullptr;
  const bool boneTracks = BoneTracksWanted(api, timing, bonePair.get(), bones, refused);
  if (refused) return nullptr;
  // Only the absence of both pairs is an error. A pair that was found but asked for no tracks,
  // such as a bone pair with boneNum 0, still gives a clip, though an empty one.
  if (!weightPair && !bonePair) {
    KLOGE(LOG_MODULE_ANIMATION, "can not find bspair or bonespair, stop add state");
    return nullptr;
  }

  auto clip = NewClip(name, timing);
  // The clip logs a track list it refuses; the state is still made with what it holds.
  if (weightTrack) {
    clip->AddFramesData(weightPair.get(),
                        {Track<float>(weights.weights, timing, weights.start, weights.end, name + "_expression")});
    KLOGI(LOG_MODULE_ANIMATION, "Add expression anim {}", name);
  }
  if (boneTracks) {
    // The range includes its end, so 20 bones run from 0 to 19.
    const int last = bones.boneNum - 1;
    clip->AddFramesData(bonePair.get(), {Track<glm::vec3>(bones.translate, timing, 0, last, name + "_translate"),
                                         Track<glm::quat>(bones.rotate, timing, 0, last, name + "_rotate"),
                                         Track<glm::vec3>(bones.scale, timing, 0, last, name + "_scale")});
    KLOGI(LOG_MODULE_ANIMATION, "Add bone anim {}", name);
  }
  return clip;
}

std::shared_ptr<AnimationClip> BuildCameraClip(const char* api, std::string const& name, ClipTiming const& timing,
                                               std::shared_ptr<Pair> const& cameraPair, CameraArrays const& arrays) {
  if (!TimingHolds(api, timing)) return nullptr;
  if (!cameraPair) {
    KLOGE(LOG_MODULE_ANIMATION, "can not find camerapair, stop add state");
    return nullptr;
  }
  // A camera has one unit per frame, so the tracks below start and end at index 0. For 60 frames
  // this is 180 floats.
  const int64_t vectors = FloatsOf(timing.frameNum, 1, kVec3Floats);
  if (!(ArrayHolds(api, "cameraPosition", arrays.position, vectors) &&
        ArrayHolds(api, "lookatPosition", arrays.lookat, vectors) && ArrayHolds(api, "cameraUp", arrays.up, vectors) &&
        ArrayHolds(api, "cameraFovOrthsize", arrays.fovOrthsize, FloatsOf(timing.frameNum, 1, 1))))
    return nullptr;

  auto clip = NewClip(name, timing);
  // The clip's camera binding takes the tracks by position: position, look-at, up, fov or size.
  clip->AddFramesData(cameraPair.get(), {Track<glm::vec3>(arrays.position, timing, 0, 0, name + "_camera_position"),
                                         Track<glm::vec3>(arrays.lookat, timing, 0, 0, name + "_lookat_position"),
                                         Track<glm::vec3>(arrays.up, timing, 0, 0, name + "_camera_up"),
                                         Track<float>(arrays.fovOrthsize, timing, 0, 0, name + "_camera_fov_orthsize")});
  KLOGI(LOG_MODULE_ANIMATION, "Add camera anim {}", name);
  return clip;
}

// The returned pointer does not own the layer: it is valid only as long as the controller keeps
// it, so use it within the same call. A null name is looked up as empty text.
animator::Layer* LayerNamed(animator::AnimatorController& controller, const char* api, const char* name) {
  const char* text = name ? name : "";
  auto layer = controller.GetLayerByName(text).lock();
  if (!layer) KLOGE(LOG_MODULE_ANIMATION, "({}) can not find layer name={}", api, text);
  return layer.get();
}

// Gives Entry its first way out and never replaces one. If "idle" is added and then "run", Entry
// leads to "idle", and the second call returns early.
void GiveEntryTransition(animator::Layer& layer, std::shared_ptr<animator::State> const& target, const char* prefix) {
  auto entry = layer.GetEntryState().lock();
  if (!entry || !target || entry->GetTransitionCount() != 0) return;
  KLOGD(LOG_MODULE_ANIMATION, "{}Add transition from entryState to {}", prefix, target->name);
  entry->AddTransition(std::make_shared<animator::Transition>(entry, target));
}

unsigned int AddClipState(animator::Layer& layer, std::string const& name, std::shared_ptr<AnimationClip> const& clip) {
  auto state = std::make_shared<animator::State>(name, animator::StateType::Normal, clip);
  const uint32_t uid = layer.AddState(state);
  // Only a state the layer holds may be the Entry state's target.
  if (uid != 0) GiveEntryTransition(layer, state, "");
  return uid;
}

unsigned int AddClipUnit(animator::ClipMixer& mixer, std::string const& name, std::shared_ptr<AnimationClip> const& clip,
                         int blendingType) {
  auto unit = std::make_shared<animator::ClipMixUnit>(name, clip, static_cast<animator::BlendingType>(blendingType));
  const uint32_t uid = mixer.AddClipMixUnit(unit);
  // An expired pointer means the mixer has no live current unit, so the new one becomes current
  // and starts playing. Units added later leave the playing one alone.
  if (uid != 0 && mixer.GetClipMixUnit(mixer.currentClipMixUnitUID).expired()) {
    KLOGD(LOG_MODULE_ANIMATION, "Set currentClipMixUnitUID {}, name {}", uid, name);
    mixer.PlayClipMixUnit(uid);
  }
  return uid;
}

}  // namespace kelo::anim_api
