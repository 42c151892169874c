// The clip builders of the animation C API that take track arrays: bone and weight tracks or the
// four camera tracks, made into a state of a controller's layer or a unit of a clip mixer.
#include <string>

#include "animator/clip_mixer/clip_mixer.h"
#include "animator/state_machine/animator_controller.h"
#include "core/api/api_anim_call.h"
#include "core/api/api_state_call.h"
#include "core/api/api_track_clip.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::AnimatorController;
using animator::ClipMixer;
using kelo::anim_api::BoneArrays;
using kelo::anim_api::CameraArrays;
using kelo::anim_api::ClipTiming;
using kelo::anim_api::WeightArrays;

// Fixes the failure value at 0, so a missing controller gives the host the same result as a
// missing layer or a refused clip. The log line tells these cases apart.
template <typename F>
unsigned int OnController(const char* api, unsigned int handle, F&& body) {
  return kelo::anim_api::OnAnimatorController(api, handle, 0u, body);
}

// The counterpart for clip mixers: it looks in the mixer table and logs the mixer's own message
// for a missing handle, again with 0 as the failure value.
template <typename F>
unsigned int OnMixer(const char* api, unsigned int handle, F&& body) {
  return kelo::anim_api::OnHandle(api, animator::clipMixers(), handle, animator::kNoClipMixer, 0u, body);
}

}  // namespace

extern "C" {

// Bones and weights are separate halves, and either may be left out by passing a uid that finds no
// pair. Lengths count floats, not bones or frames: 30 frames of 20 bones need 1800 floats for
// translate, 2400 for rotate and 1800 for scale, and weights 0 to 45 over the same frames need 30
// * 46 = 1380.
KELO_API unsigned int CreateState(unsigned int animatorControllerUID, const char* layerName, const char* stateName,
                                  int frameNum, float fps, int isLoop, int internalLerp, unsigned int bonesPairUID,
                                  const char* boneMap, int boneNum, const float* translate, int _translate_length,
                                  const float* rotate, int _rotate_length, const float* scale, int _scale_length,
                                  unsigned int bsPairUID, int _bsStartIndex, int _bsEndIndex, const float* expression,
                                  int _expression_length) {
  // The return type is spelled out because the body returns both a plain 0 and an unsigned uid,
  // from which the compiler could not deduce one type.
  return OnController(__func__, animatorControllerUID, [&](AnimatorController& c) -> unsigned int {
    // The layer is found first, so a wrong layer name ends the call before any track is checked or
    // copied into a clip.
    animator::Layer* layer = kelo::anim_api::LayerNamed(c, "CreateState", layerName);
    if (!layer) return 0;
    const std::string name = kelo::anim_api::NameText(stateName);
    // The locked pairs are temporaries that live until the whole call ends, so a pair cannot
    // disappear while its tracks are being built. A uid without a live pair arrives as null, which
    // BuildTrackClip treats as that half being absent.
    auto clip = kelo::anim_api::BuildTrackClip(
        "CreateState", name, ClipTiming{frameNum, fps, isLoop, internalLerp}, c.GetPairByUID(bonesPairUID).lock(),
        BoneArrays{boneMap, boneNum, {translate, _translate_length}, {rotate, _rotate_length}, {scale, _scale_length}},
        c.GetPairByUID(bsPairUID).lock(), WeightArrays{_bsStartIndex, _bsEndIndex, {expression, _expression_length}});
    // A null clip has already been logged by the builder. Nothing is added to the layer in that
    // case.
    return clip ? kelo::anim_api::AddClipState(*layer, name, clip) : 0u;
  });
}

// Takes the same tracks as CreateState, but a mixer has no layers, so the unit goes straight into
// it. The blending type plays no part in building the clip and is used only when the unit is made.
KELO_API unsigned int CreateClipMixUnit(unsigned int clipMixerUID, const char* unitName, int frameNum, float fps,
                                        int isLoop, int internalLerp, int blendingType, unsigned int bonesPairUID,
                                        const char* boneMap, int boneNum, const float* translate,
                                        int _translate_length, const float* rotate, int _rotate_length,
                                        const float* scale, int _scale_length, unsigned int bsPairUID,
                                        int _bsStartIndex, int _bsEndIndex, const float* expression,
                                        int _expression_length) {
  return OnMixer(__func__, clipMixerUID, [&](ClipMixer& m) -> unsigned int {
    const std::string name = kelo::anim_api::NameText(unitName);
    // Both pair uids are looked up in this mixer, not in a controller, so they must be uids that
    // the mixer knows.
    auto clip = kelo::anim_api::BuildTrackClip(
        "CreateClipMixUnit", name, ClipTiming{frameNum, fps, isLoop, internalLerp}, m.GetPairByUID(bonesPairUID).lock(),
        BoneArrays{boneMap, boneNum, {translate, _translate_length}, {rotate, _rotate_length}, {scale, _scale_length}},
        m.GetPairByUID(bsPairUID).lock(), WeightArrays{_bsStartIndex, _bsEndIndex, {expression, _expression_length}});
    return clip ? kelo::anim_api::AddClipUnit(m, name, clip, blendingType) : 0u;
  });
}

// A camera clip has no optional half: the pair and all four arrays are required. Each frame takes
// 3 floats for position, look-at and up and 1 for the last array, so 60 frames need 180, 180, 180
// and 60.
KELO_API unsigned int CreateState_Camera(unsigned int animatorControllerUID, const char* layerName,
                                         const char* stateName, int frameNum, float fps, int isLoop, int internalLerp,
                                         unsigned int cameraPairUID, const float* cameraPosition,
                                         int _camera_position_length, const float* lookatPosition,
                                         int _lookat_position_length, const float* cameraUp, int _camera_up_length,
                                         const float* cameraFovOrthsize, int _camera_fov_orthsize_length) {
  return OnController(__func__, animatorControllerUID, [&](AnimatorController& c) -> unsigned int {
    animator::Layer* layer = kelo::anim_api::LayerNamed(c, "CreateState_Camera", layerName);
    if (!layer) return 0;
    const std::string name = kelo::anim_api::NameText(stateName);
    // The four arrays are matched by position and share one type, so swapping two of them would
    // still compile. Keep this order in step with CameraArrays.
    auto clip = kelo::anim_api::BuildCameraClip(
        "CreateState_Camera", name, ClipTiming{frameNum, fps, isLoop, internalLerp},
        c.GetPairByUID(cameraPairUID).lock(),
        CameraArrays{{cameraPosition, _camera_position_length},
                     {lookatPosition, _lookat_position_length},
                     {cameraUp, _camera_up_length},
                     {cameraFovOrthsize, _camera_fov_orthsize_length}});
    return clip ? kelo::anim_api::AddClipState(*layer, name, clip) : 0u;
  });
}

// Combines the camera checks of CreateState_Camera with the mixer path of CreateClipMixUnit; the
// pair uid is again one of the mixer's.
KELO_API unsigned int CreateClipMixUnit_Camera(unsigned int clipMixerUID, const char* unitName, int frameNum, float fps,
                                               int isLoop, int internalLerp, int blendingType,
                                               unsigned int cameraPairUID, const float* cameraPosition,
                                               int _camera_position_length, const float* lookatPosition,
                                               int _lookat_position_length, const float* cameraUp,
                                               int _camera_up_length, const float* cameraFovOrthsize,
                                               int _camera_fov_orthsize_length) {
  return OnMixer(__func__, clipMixerUID, [&](ClipMixer& m) -> unsigned int {
    const std::string name = kelo::anim_api::NameText(unitName);
    auto clip = kelo::anim_api::BuildCameraClip(
        "CreateClipMixUnit_Camera", name, ClipTiming{frameNum, fps, isLoop, internalLerp},
        m.GetPairByUID(cameraPairUID).lock(),
        CameraArrays{{cameraPosition, _camera_position_length},
                     {lookatPosition, _lookat_position_length},
                     {cameraUp, _camera_up_length},
                     {cameraFovOrthsize, _camera_fov_orthsize_length}});
    // The result is the new unit's uid, or 0 if the mixer did not take it. A unit added while the
    // mixer has no live current unit also starts playing.
    return clip ? kelo::anim_api::AddClipUnit(m, name, clip, blendingType) : 0u;
  });
}

}  // extern "C"
