// Sampling a clip at a normalised progress, and the additive post-pass that turns the sampled
// values into changes from keyframe 0 (the reference on the right). Neither allocates once the
// reference frames exist (they are built on the first additive update of each unit). Bones are
// made relative as translation, rotation and scale wherever that is exact (uniform scales, unit
// rotations), four at a time, and through their matrices only elsewhere.
#include <bit>
#include <cmath>
#include <vector>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_convert.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/animation_math/frames_data_convert.h"
#include "animator/base/pose_lanes.h"
#include "utils/log.h"

namespace animator {

void AnimationClip::UpdateAnim(float progress, BlendingType blending, MaskMap const& masks) {
  if (frameNum <= 0) return;
  if (std::isnan(progress)) progress = 0.0f;  // a NaN position would make the keyframe indices undefined
  float whole = 0.0f;
  const float fraction = std::modf(progress, &whole);
  frameProgress = fraction * static_cast<float>(frameNum);
  const float frames = static_cast<float>(frameNum);
  if (isLoop || frames * progress <= static_cast<float>(frameNum - 1)) {
    const int index0 = static_cast<int>(std::floor(frameProgress));
    const int index1 = static_cast<int>(std::ceil(frameProgress)) % frameNum;
    const float t = frameProgress - static_cast<float>(index0);
    for (auto const& [key, unit] : frameunits) {
      if (unit->isFake || !unit->frameData) continue;
      unit->frameData->GetDataLerp(unit->currentFrame.get(), index0, index1, t, MaskFor(masks, key), 0);
    }
  } else {
    frameProgress = static_cast<float>(frameNum - 1);
    for (auto const& [key, unit] : frameunits) {
      Mask const& mask = MaskFor(masks, key);
      if (unit->isFake) {
        if (unit->currentFrame) unit->currentFrame->CopyFrom(unit->originFrame.get(), mask, 0);
      } else if (unit->frameData) {
        unit->frameData->GetData(unit->currentFrame.get(), frameNum - 1, mask, 0);
      }
    }
  }
  if (blending == BlendingType::Additive) AdditiveAnimProcess(masks);
}

namespace {

const glm::vec3 kZero(0.0f);
const glm::vec3 kOne(1.0f);
const glm::quat kIdentityRotation(1.0f, 0.0f, 0.0f, 0.0f);

bool Fake(FrameUnit const* unit) { return unit == nullptr || unit->isFake; }

// Keyframe 0 of the tracks as pose inverses over the reference's elements; elements the tracks do
// not hold, and every element when the reference could not be filled, keep the identity.
std::vector<PoseInverse> KeyZero(FrameBase const& reference, bool filled, FrameUnit const& t, FrameUnit const& r,
                                 FrameUnit const* s) {
  std::vector<PoseInverse> out(static_cast<size_t>(reference.endIndex) + 1);
  if (!filled) return out;
  auto* translations = static_cast<FramesData<glm::vec3> const*>(t.frameData.get());
  auto* rotations = static_cast<FramesData<glm::quat> const*>(r.frameData.get());
  auto* scales = s ? static_cast<FramesData<glm::vec3> const*>(s->frameData.get()) : nullptr;
  for (int32_t u = 0; u < translations->unitNum; ++u) {
    const size_t i = static_cast<size_t>(translations->startIndex + u);
    if (i >= out.size()) break;
    const size_t k = static_cast<size_t>(u);
    out[i] = pose_inverse(translations->animData[k], rotations->animData[k], scales ? scales->animData[k] : kOne);
  }
  return out;
}

// The sampled poses times the reference, element by element over the selection the matrix
// passes make, as poses where append_inverse applies and through the element's matrices
// elsewhere. False, with nothing done, when the frames' ranges differ (the matrix passes then
// run as they stand).
template <typename Pack>
bool RelativePoses(Pack& pack, Mask const& mask) {
  constexpr bool kScale = std::same_as<Pack, FramePackMat4TRS>;
  const auto [t, r, s] = CurrentFrames(pack);
  auto* reference = AsFrame<glm::mat4>(pack.frameunit_translate->referenceFrame.get());
  if (!t || !r || (kScale && !s) || !reference || pack.keyZeroOf != reference) return false;
  if (!SameRanges({t, r, kScale ? s : t, reference, pack.matrixFrame.get()}) ||
      pack.keyZero.size() <= static_cast<size_t>(t->endIndex))
    return false;
  glm::vec3* translations = t->values.data();
  glm::quat* rotations = r->values.data();
  glm::vec3* scales = kScale ? s->values.data() : nullptr;
  PoseInverse const* keys = pack.keyZero.data();
  glm::mat4 const* references = reference->values.data();
  auto relative = [&](size_t k) {
    glm::vec3 scale = kScale ? scales[k] : kOne;
    if (!append_inverse(translations[k], rotations[k], scale, keys[k])) {
      const glm::mat4 pose = kScale ? compose(translations[k], rotations[k], scale) : compose(translations[k], rotations[k]);
      decompose(multiply(pose, references[k]), translations[k], rotations[k], scale);
    }
    if constexpr (kScale) scales[k] = scale;
  };
  ForEachSelectedRun(mask, 0, t->startIndex, t->endIndex, FlagPass::FromStart, [&](int32_t first, int32_t count) {
    size_t k = static_cast<size_t>(first);
    const size_t end = k + static_cast<size_t>(count);
#if defined(__SSE2__)
    if constexpr (kScale) {
      for (; k + 4 <= end; k += 4)
        for (int refused = lanes::append_inverse4(translations + k, rotations + k, scales + k, keys + k); refused;
             refused &= refused - 1)
          relative(k + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(refused))));
    }
#endif
    for (; k < end; ++k) relative(k);
  });
  return true;
}

// The skeleton kinds: the pose composed into matrixFrame, multiplied by the shared reference
// (the inverse keyframe-0 pose, built on first use) and split back.
template <typename Pack>
void AdditiveMatrixPack(Pack& pack, Mask const& mask) {
  constexpr bool kScale = std::same_as<Pack, FramePackMat4TRS>;
  FrameUnit* t = pack.frameunit_translate.get();
  FrameUnit* r = pack.frameunit_rotate.get();
  FrameUnit* s = nullptr;
  if constexpr (kScale) s = pack.frameunit_scale.get();
  if (Fake(t) || Fake(r) || (kScale && Fake(s))) {
    WriteSelected(AsFrame<glm::vec3>(t ? t->currentFrame.get() : nullptr), kZero, mask, 0);
    WriteSelected(AsFrame<glm::quat>(r ? r->currentFrame.get() : nullptr), kIdentityRotation, mask, 0);
    if constexpr (kScale) WriteSelected(AsFrame<glm::vec3>(s ? s->currentFrame.get() : nullptr), kOne, mask, 0);
    return;
  }
  if (!t->referenceFrame) {
    auto reference = std::make_shared<Frame<glm::mat4>>(pack.GetStartIndex(), pack.GetEndIndex(), glm::mat4(1.0f));
    t->referenceFrame = reference;
    r->referenceFrame = reference;
    bool filled = false;
    if constexpr (kScale) {
      s->referenceFrame = reference;
      filled = TRS2Matrix(reference.get(), t->frameData.get(), r->frameData.get(), s->frameData.get(), 0, true);
    } else {
      filled = TR2Matrix(reference.get(), t->frameData.get(), r->frameData.get(), 0, true);
    }
    pack.keyZero = KeyZero(*reference, filled, *t, *r, s);
    pack.keyZeroOf = reference.get();
  }
  if (RelativePoses(pack, mask)) return;
  FrameBase* matrices = pack.matrixFrame.get();
  if constexpr (kScale) {
    TRS2Matrix(matrices, t->currentFrame.get(), r->currentFrame.get(), s->currentFrame.get(), false, mask, 0);
    matrices->MultiplyOrAdd(t->referenceFrame.get(), false, mask, 0);
    Matrix2TRS(matrices, t->currentFrame.get(), r->currentFrame.get(), s->currentFrame.get(), mask, 0);
  } else {
    TR2Matrix(matrices, t->currentFrame.get(), r->currentFrame.get(), false, mask, 0);
    matrices->MultiplyOrAdd(t->referenceFrame.get(), false, mask, 0);
    Matrix2TR(matrices, t->currentFrame.get(), r->currentFrame.get(), mask, 0);
  }
}

void AdditiveNormalPack(FramePackNormal& pack, Mask const& mask) {
  FrameUnit* unit = pack.frameunit.get();
  if (unit == nullptr || !unit->currentFrame) return;
  if (unit->isFake) {
    WriteIdentity(unit->currentFrame.get(), mask, 0);
    return;
  }
  if (!unit->referenceFrame) {
    unit->referenceFrame = MakeIdentityFrame(unit->currentFrame->GetType(), pack.GetStartIndex(), pack.GetEndIndex());
    if (!unit->referenceFrame) return;
    if (unit->frameData) unit->frameData->GetData(unit->referenceFrame.get(), 0, emptyMask, 0);
    unit->referenceFrame->Inverse(unit->referenceFrame.get(), emptyMask, 0);
  }
  unit->currentFrame->MultiplyOrAdd(unit->referenceFrame.get(), false, mask, 0);
}

}  // namespace

void AnimationClip::AdditiveAnimProcess(MaskMap const& masks) {
  for (auto const& [key, pack] : framepacks) {
    if (!pack) continue;
    Mask const& mask = MaskFor(masks, pack->characteristic);
    switch (pack->type) {
      case FramePackType::Mat4TR: AdditiveMatrixPack(static_cast<FramePackMat4TR&>(*pack), mask); break;
      case FramePackType::Mat4TRS: AdditiveMatrixPack(static_cast<FramePackMat4TRS&>(*pack), mask); break;
      case FramePackType::Normal: AdditiveNormalPack(static_cast<FramePackNormal&>(*pack), mask); break;
      default: KLOGE(LOG_MODULE_ANIMATION, "AdditiveAnimProcess i.second->GetType() == ???"); break;
    }
  }
}

}  // namespace animator
