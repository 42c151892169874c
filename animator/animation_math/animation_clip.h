// An animation clip: a named run of frameNum key frames at fps, one frame unit per animated track
// (keyed by track index) and the frame packs that group the units by pair (keyed by each pack's
// characteristic). Players sample clips (UpdateAnim) and mix them into working clips (CopyFrom,
// Lerp, Additive), which first take over the packs they lack as fake units at the rest values.
// A clip is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tsl/robin_map.h>

#include "animator/animation_math/frame_pack.h"
#include "animator/base/mask.h"

namespace animator {

class Pair;

class AnimationClip : public Base {
 public:
  // An empty working clip: no frames, fps 1, not looping.
  explicit AnimationClip(std::string name);
  // animtime = frameNum / fps, or 0 when fps is not positive and finite or frameNum is not positive.
  AnimationClip(int frameNum, float fps, bool isLoop, std::string name);

  // {"Base", "name", "frameNum", "fps", "isLoop", "animtime", "frameProgress", "framepacks[key]"...}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Progress 0 and every current frame back at its origin values.
  void Reset();
  // Drops every pack and unit; the header stays.
  void Clear();
  bool isEmpty() const { return frameunits.empty(); }

  // --- Attaching and removing tracks ---
  // One unit under the index; empty when the index already has one.
  std::shared_ptr<FrameUnit> AddFramesData(uint32_t index, std::shared_ptr<FramesDataBase> data,
                                           std::shared_ptr<FrameBase> origin, std::shared_ptr<FrameBase> current);
  // The pair's keyframe tracks (bone: translate, rotate, scale; blendshape: weights; camera:
  // position, look-at, up, fov or size), checked against the clip and each other, with origin
  // frames at the target's rest pose, and the pair's packs. On failure the clip is as it was.
  bool AddFramesData(Pair* pair, std::vector<std::shared_ptr<FramesDataBase>> const& data);
  // Tracks at the target's rest values for values set from outside (one keyframe each, named
  // "..._external"), with the pair's packs. On failure the clip is as it was; a pair with no
  // elements is refused.
  bool AddFramesData(Pair* pair);
  // Every pack of the pair, with its units.
  void RemoveFramesData(Pair* pair);
  // Every pack whose characteristic is the key, with its units.
  void RemoveFramesData(uint32_t key);

  // --- Playing ---
  // Samples every real unit at the normalised progress (a cycle spans 1): between neighbouring
  // keyframes, wrapping when looping, held on the last keyframe past the end otherwise; then, for
  // additive play, makes the values relative to keyframe 0.
  void UpdateAnim(float progress, BlendingType blending, MaskMap const& masks);
  // Current values of every pack as changes from keyframe 0 (reference on the right).
  void AdditiveAnimProcess(MaskMap const& masks);

  // --- Mixing, from a sampled source into this clip ---
  // A fake counterpart of every pack of the source this clip lacks, at the source's rest values.
  void CopyFramePackFrom(AnimationClip* source);
  // skipMissing false: a unit the source lacks takes its own rest values.
  void CopyFrom(AnimationClip* other, MaskMap const& masks, bool skipMissing);
  void Lerp(AnimationClip* other, float weight, MaskMap const& masks, bool skipMissing);
  void Additive(AnimationClip* other, float weight, MaskMap const& masks, bool skipMissing);

  std::string name;
  int32_t frameNum = 0;
  float fps = 1.0f;
  bool isLoop = false;
  float animtime = 0.0f;
  float frameProgress = 0.0f;
  tsl::robin_map<uint32_t, std::shared_ptr<FrameUnit>> frameunits;
  tsl::robin_map<uint32_t, std::shared_ptr<FramePack>> framepacks;

 private:
  // The source frame for a unit of this clip: the other clip's current frame under the key, or
  // (skipMissing false) the unit's own origin; null when the unit is to be skipped.
  FrameBase* SourceFrame(AnimationClip* other, uint32_t key, FrameUnit& unit, bool skipMissing) const;
  template <typename Op>
  void ForEachUnitWithSource(AnimationClip* other, MaskMap const& masks, bool skipMissing, Op&& op);
};

}  // namespace animator
