// The clip builders' shared part: clips made from the float arrays scripts fill (bone, weight and
// camera tracks, frame-major), named after their state or unit, and handed to a layer as a state
// or to a clip mixer as a unit. Every array a built track reads is checked, in 64-bit arithmetic,
// before anything is made, so a refused call builds nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "animator/animation/pair.h"
#include "animator/animation_math/animation_clip.h"
#include "animator/clip_mixer/clip_mixer.h"
#include "animator/state_machine/layer.h"

namespace animator {
class AnimatorController;
class State;
}  // namespace animator

namespace kelo::anim_api {

struct ClipTiming {
  int frameNum;
  float fps;
  int isLoop;
  int internalLerp;
};

// One float array of the C boundary with its float count.
struct FloatArray {
  const float* data;
  int length;
};

// Bone tracks: translate (3 floats a bone), rotate (quaternion x, y, z, w), scale (3).
struct BoneArrays {
  const char* boneMap;
  int boneNum;
  FloatArray translate;
  FloatArray rotate;
  FloatArray scale;
};

// Weights of blendshapes start..end inclusive, one float each.
struct WeightArrays {
  int start;
  int end;
  FloatArray weights;
};

// Camera tracks: position, look-at, up (3 floats a frame) and the fov or orthographic size (1).
struct CameraArrays {
  FloatArray position;
  FloatArray lookat;
  FloatArray up;
  FloatArray fovOrthsize;
};

// False after logging "(<api>) ..." with the value when frameNum is below 1 or fps is not
// positive and finite.
bool TimingHolds(const char* api, ClipTiming const& timing);
// True when the array is given and holds the floats read; otherwise logs both counts.
bool ArrayHolds(const char* api, const char* what, FloatArray array, int64_t needed);

// The clip <name>_clip with the tracks of the pairs that exist (null pointers name none); null,
// with nothing built, after logging what was refused.
std::shared_ptr<animator::AnimationClip> BuildTrackClip(const char* api, std::string const& name,
                                                        ClipTiming const& timing,
                                                        std::shared_ptr<animator::Pair> const& bonePair,
                                                        BoneArrays const& bones,
                                                        std::shared_ptr<animator::Pair> const& weightPair,
                                                        WeightArrays const& weights);
// The clip <name>_clip with the four camera tracks; null after logging (a missing pair, a bad
// timing or a short array).
std::shared_ptr<animator::AnimationClip> BuildCameraClip(const char* api, std::string const& name,
                                                         ClipTiming const& timing,
                                                         std::shared_ptr<animator::Pair> const& cameraPair,
                                                         CameraArrays const& arrays);

// The layer of that name; null after "(<api>) can not find layer name=<name>".
animator::Layer* LayerNamed(animator::AnimatorController& controller, const char* api, const char* name);
// When the layer's Entry state has no transition, gives it one with the defaults to the target
// and logs "<prefix>Add transition from entryState to <name>".
void GiveEntryTransition(animator::Layer& layer, std::shared_ptr<animator::State> const& target, const char* prefix);
// A Normal state of the clip added to the layer; its uid, or 0 when the layer refused it (then
// the Entry state gets no transition).
unsigned int AddClipState(animator::Layer& layer, std::string const& name,
                          std::shared_ptr<animator::AnimationClip> const& clip);
// A unit of the clip added to the mixer, played at once when the mixer has no live current
// unit; its uid, or 0 when the mixer refused it.
unsigned int AddClipUnit(animator::ClipMixer& mixer, std::string const& name,
                         std::shared_ptr<animator::AnimationClip> const& clip, int blendingType);

}  // namespace kelo::anim_api
