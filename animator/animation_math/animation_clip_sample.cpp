// Sampling a clip at a normalised progress, and the additive post-pass that turns the sampled
// values into changes from keyframe 0 (the reference on the right). Neither allocates once the
// reference frames exist (they are built on the first additive update of each unit).
#include <cmath>

#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_convert.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/animation_math/frames_data_convert.h"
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
    if constexpr (kScale) {
      s->referenceFrame = reference;
      TRS2Matrix(reference.get(), t->frameData.get(), r->frameData.get(), s->frameData.get(), 0, true);
    } else {
      TR2Matrix(reference.get(), t->frameData.get(), r->frameData.get(), 0, true);
    }
  }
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
