// Mixing a sampled source clip into this clip: the source's missing packs first arrive as fake
// units at the source's rest values, then the current frames are copied, interpolated or laid on
// top (changes applied on the left: change x target; as translation, rotation and scale where
// prepend_change applies, through matrices elsewhere). A warm call allocates nothing: the packs'
// scratch frames are reused.
#include <algorithm>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_convert.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/animation_math/value_blend.h"
#include "utils/log.h"

namespace animator {
namespace {

// A key without a unit, a null unit and a unit without a current frame all give null, so callers
// treat them alike as missing.
FrameBase* CurrentOf(AnimationClip const* clip, uint32_t key) {
  const auto it = clip->frameunits.find(key);
  return it == clip->frameunits.end() || !it->second ? nullptr : it->second->currentFrame.get();
}

// Fake copies of the pack's units and a pack of the same kind over them; null, with nothing
// added, when a unit cannot be copied.
std::shared_ptr<FramePack> FakePack(FramePack const& source, tsl::robin_map<uint32_t, std::shared_ptr<FrameUnit>>& units) {
  // Works in two steps: all fakes are made first and only then entered in the unit map, so an
  // early return leaves the map as it was.
  PackUnits named;
  UnitsOf(source, named);
  std::array<std::shared_ptr<FrameUnit>, 3> fakes;
  for (int i = 0; i < named.count; ++i) {
    if (!named.unit[i]) return nullptr;
    fakes[i] = std::make_shared<FrameUnit>(*named.unit[i], true);
    if (!fakes[i]->currentFrame) return nullptr;
  }
  for (int i = 0; i < named.count; ++i) units.emplace(named.index[i], fakes[i]);
  const auto& idx = named.index;
  // The pair uid is carried over, so RemoveFramesData for that pair also finds the fake pack. The
  // default branch stands for Mat4TR, which is why the caller must have turned away unknown types
  // beforehand.
  switch (source.type) {
    case FramePackType::Normal: return std::make_shared<FramePackNormal>(source.pairUid, fakes[0], idx[0]);
    case FramePackType::Mat4TRS:
      return std::make_shared<FramePackMat4TRS>(source.pairUid, fakes[0], idx[0], fakes[1], idx[1], fakes[2], idx[2]);
    default: return std::make_shared<FramePackMat4TR>(source.pairUid, fakes[0], idx[0], fakes[1], idx[1]);
  }
}

}  // namespace

void AnimationClip::CopyFramePackFrom(AnimationClip* source) {
  if (source == nullptr || source == this) return;
  for (auto const& [key, pack] : source->framepacks) {
    // The test is by pack key alone: a pack this clip already has keeps its own units and values,
    // whatever the source holds under that key.
    if (framepacks.contains(key) || !pack) continue;
    PackUnits named;
    // FakePack ignores the result of UnitsOf, so an unknown type has to be stopped here.
    if (!UnitsOf(*pack, named)) {
      KLOGE(LOG_MODULE_ANIMATION, "CopyFramePackFrom i.second->type == ???");
      continue;
    }
    if (auto fake = FakePack(*pack, frameunits)) framepacks.emplace(key, std::move(fake));
  }
}

// With skipMissing false, a track the source lacks pulls this clip towards its own rest pose
// instead of leaving it where it was.
FrameBase* AnimationClip::SourceFrame(AnimationClip* other, uint32_t key, FrameUnit& unit, bool skipMissing) const {
  if (FrameBase* theirs = CurrentOf(other, key)) return theirs;
  return skipMissing ? nullptr : unit.originFrame.get();
}

// Shared walk of CopyFrom and Lerp. Masks are looked up per unit key here, so translation,
// rotation and scale of one skeleton may be masked separately, while Additive uses one mask for a
// whole pack.
template <typename Op>
void AnimationClip::ForEachUnitWithSource(AnimationClip* other, MaskMap const& masks, bool skipMissing, Op&& op) {
  for (auto const& [key, unit] : frameunits) {
    if (!unit || !unit->currentFrame) continue;
    if (FrameBase* source = SourceFrame(other, key, *unit, skipMissing))
      op(*unit->currentFrame, source, MaskFor(masks, key));
  }
}

void AnimationClip::CopyFrom(AnimationClip* other, MaskMap const& masks, bool skipMissing) {
  if (other == nullptr) return;
  // Has to run before the walk, so that tracks just taken over from the source also receive its
  // current values in this call.
  CopyFramePackFrom(other);
  ForEachUnitWithSource(other, masks, skipMissing,
                        [](FrameBase& own, FrameBase* source, Mask const& mask) { own.CopyFrom(source, mask, 0); });
}

void AnimationClip::Lerp(AnimationClip* other, float weight, MaskMap const& masks, bool skipMissing) {
  if (other == nullptr) return;
  CopyFramePackFrom(other);
  // Comes after the packs are taken over: a negligible weight still leaves this clip with the
  // source's tracks, at rest values, and changes no value it already had.
  if (weight < kWeightFloor) return;
  // Near full weight the source simply replaces the target, so a plain copy does instead of
  // interpolation.
  if (weight > kWeightCeiling) {
    ForEachUnitWithSource(other, masks, skipMissing,
                          [](FrameBase& own, FrameBase* source, Mask const& mask) { own.CopyFrom(source, mask, 0); });
    return;
  }
  ForEachUnitWithSource(other, masks, skipMissing, [weight](FrameBase& own, FrameBase* source, Mask const& mask) {
    own.Lerp(source, weight, mask, 0);
  });
}

namespace {

// The scaled changes in front of the target poses, element by element over the selection the
// matrix passes make: as poses where prepend_change applies, through the element's matrices
// elsewhere. False, with nothing done, when the frames' ranges differ.
template <typename Pack>
bool PrependPoses(Pack& pack, Mask const& mask) {
  constexpr bool kScale = std::same_as<Pack, FramePackMat4TRS>;
  // Plain names, not a structured binding: the lambda below captures them.
  const auto frames = CurrentFrames(pack);
  Frame<glm::vec3>* const t = frames.t;
  Frame<glm::quat>* const r = frames.r;
  Frame<glm::vec3>* const s = frames.s;
  Frame<glm::vec3>* changeS = nullptr;
  if constexpr (kScale) changeS = pack.tempScaleFrame.get();
  Frame<glm::vec3>* changeT = pack.tempTranslateFrame.get();
  Frame<glm::quat>* changeR = pack.tempRotateFrame.get();
  // False sends the caller down the matrix path, so each such return must come before the first
  // write to a pose.
  if (!t || !r || (kScale && !s)) return false;
  // One index is used for all these frames below, which holds only while their ranges agree. Packs
  // without scale repeat t and changeT in the scale places, so the list keeps its length and those
  // entries match trivially.
  if (!SameRanges({t, r, kScale ? s : t, changeT, changeR, kScale ? changeS : changeT, pack.matrixFrame.get(),
                   pack.tempMatrixFrame.get()}))
    return false;
  const glm::vec3 one(1.0f);
  ForEachSelected(mask, 0, t->startIndex, t->endIndex, FlagPass::FromStart, [&](int32_t i) {
    const size_t k = static_cast<size_t>(i);
    const glm::vec3& cs = kScale ? changeS->values[k] : one;
    // A local copy, because a pack without scale has no frame to write to; there it starts at one
    // and the result is dropped.
    glm::vec3 scale = kScale ? s->values[k] : one;
    // On false the target's values must still be the old ones, since the fallback below composes
    // its matrix from them.
    if (!prepend_change(changeT->values[k], changeR->values[k], cs, t->values[k], r->values[k], scale)) {
      const glm::mat4 change = kScale ? compose(changeT->values[k], changeR->values[k], cs)
                                      : compose(changeT->values[k], changeR->values[k]);
      const glm::mat4 target =
          kScale ? compose(t->values[k], r->values[k], scale) : compose(t->values[k], r->values[k]);
      // With the change on the left, it turns the target's position as well as its rotation. A
      // change of 90 degrees about z with translation (0, 0, 2) takes a target at (1, 0, 0) to (0,
      // 1, 2).
      decompose(multiply(change, target), t->values[k], r->values[k], scale);
    }
    if constexpr (kScale) s->values[k] = scale;
  });
  return true;
}

// A skeleton pack: the source change scaled by the weight (interpolated from the identity),
// composed into matrices and put in front of the target pose.
template <typename Pack>
void AdditiveMatrixPack(Pack& pack, AnimationClip const* other, float weight, Mask const& mask, bool skipMissing) {
  constexpr bool kScale = std::same_as<Pack, FramePackMat4TRS>;
  FrameUnit* t = pack.frameunit_translate.get();
  FrameUnit* r = pack.frameunit_rotate.get();
  FrameUnit* s = nullptr;
  if constexpr (kScale) s = pack.frameunit_scale.get();
  if (!t || !r || !t->currentFrame || !r->currentFrame) return;
  if constexpr (kScale)
    if (!s || !s->currentFrame) return;

  FrameBase* sourceT = CurrentOf(other, pack.index_translate);
  FrameBase* sourceR = CurrentOf(other, pack.index_rotate);
  FrameBase* sourceS = nullptr;
  if constexpr (kScale) sourceS = CurrentOf(other, pack.index_scale);
  // All or nothing: if the source lacks just the scale, its translation and rotation are not used
  // either. The pack is then skipped, or its own rest values serve as the change for all tracks.
  const bool complete = sourceT && sourceR && (!kScale || sourceS);
  if (!complete) {
    if (skipMissing) return;
    sourceT = t->originFrame.get();
    sourceR = r->originFrame.get();
    if constexpr (kScale) sourceS = s->originFrame.get();
  }

  // The scratch frames still hold the previous call's change, so they go back to the identity
  // before each Lerp. Interpolating from there scales the change: at weight 0.5 a translation of
  // (2, 0, 0) becomes (1, 0, 0), and a scale of 3 becomes 2.
  std::fill(pack.tempTranslateFrame->values.begin(), pack.tempTranslateFrame->values.end(), glm::vec3(0.0f));
  std::fill(pack.tempRotateFrame->values.begin(), pack.tempRotateFrame->values.end(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  pack.tempTranslateFrame->Lerp(static_cast<FrameBase*>(sourceT), weight, mask, 0);
  pack.tempRotateFrame->Lerp(static_cast<FrameBase*>(sourceR), weight, mask, 0);
  if constexpr (kScale) {
    std::fill(pack.tempScaleFrame->values.begin(), pack.tempScaleFrame->values.end(), glm::vec3(1.0f));
    pack.tempScaleFrame->Lerp(static_cast<FrameBase*>(sourceS), weight, mask, 0);
  }
  // Nothing has been written when this is false, so the matrix path below starts from the
  // untouched target pose.
  if (PrependPoses(pack, mask)) return;
  if constexpr (kScale) {
    TRS2Matrix(pack.tempMatrixFrame.get(), pack.tempTranslateFrame.get(), pack.tempRotateFrame.get(),
               pack.tempScaleFrame.get(), false, mask, 0);
    // The target's matrices must be rebuilt from its current pose before the multiplication, and
    // the product written back after it, since matrixFrame is only a working copy of the pose.
    pack.TRS_To_Mat4(mask, 0);
    pack.matrixFrame->MultiplyOrAdd(pack.tempMatrixFrame.get(), true, mask, 0);
    pack.Mat4_To_TRS(mask, 0);
  } else {
    TR2Matrix(pack.tempMatrixFrame.get(), pack.tempTranslateFrame.get(), pack.tempRotateFrame.get(), false, mask, 0);
    pack.TR_To_Mat4(mask, 0);
    pack.matrixFrame->MultiplyOrAdd(pack.tempMatrixFrame.get(), true, mask, 0);
    pack.Mat4_To_TR(mask, 0);
  }
}

void AdditiveNormalPack(FramePackNormal& pack, AnimationClip const* other, float weight, Mask const& mask,
                        bool skipMissing) {
  FrameUnit* unit = pack.frameunit.get();
  if (!unit || !unit->currentFrame) return;
  FrameBase* source = CurrentOf(other, pack.index);
  if (!source) {
    if (skipMissing) return;
    source = unit->originFrame.get();
  }
  const FrameType type = unit->currentFrame->GetType();
  // Rotations and matrices combine by multiplication, so the weight cannot simply scale their
  // values. It is applied by interpolating from the identity: half of a 90 degree turn is a 45
  // degree turn. Other types hand the weight straight to MultiplyOrAdd and need no scratch frame.
  if ((type == FrameType::Quat || type == FrameType::Mat4) && pack.tempFrame) {
    FillIdentity(pack.tempFrame.get());
    pack.tempFrame->Lerp(source, weight, mask, 0);
    unit->currentFrame->MultiplyOrAdd(pack.tempFrame.get(), true, mask, 0);
  } else {
    unit->currentFrame->MultiplyOrAdd(weight, source, false, mask, 0);
  }
}

}  // namespace

void AnimationClip::Additive(AnimationClip* other, float weight, MaskMap const& masks, bool skipMissing) {
  if (other == nullptr) return;
  CopyFramePackFrom(other);
  // Walks packs rather than units, because the tracks of a skeleton pack have to be combined as
  // one transform. A unit that belongs to no pack is therefore left alone here, though CopyFrom
  // and Lerp do reach it.
  for (auto const& [key, pack] : framepacks) {
    if (!pack) continue;
    Mask const& mask = MaskFor(masks, pack->characteristic);
    switch (pack->type) {
      case FramePackType::Mat4TR:
        AdditiveMatrixPack(static_cast<FramePackMat4TR&>(*pack), other, weight, mask, skipMissing);
        break;
      case FramePackType::Mat4TRS:
        AdditiveMatrixPack(static_cast<FramePackMat4TRS&>(*pack), other, weight, mask, skipMissing);
        break;
      case FramePackType::Normal:
        AdditiveNormalPack(static_cast<FramePackNormal&>(*pack), other, weight, mask, skipMissing);
        break;
      default: KLOGE(LOG_MODULE_ANIMATION, "Additive i->GetType() == ???"); break;
    }
  }
}

}  // namespace animator
