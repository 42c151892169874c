// The pairs' three operations: the clip's current frames for the pair (found by the packs'
// pairUid) written into the target under the layer's mask. Bones and weights take one mask, kept
// under the pair's first track index and read by element index; each camera track has its own.
// Bones come from the pair's binding, so a frame looks no bone up by name.
#include <algorithm>
#include <bit>
#include <cstring>

#include "animator/animation/pair.h"
#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "animator/animation_math/value_blend.h"
#include "animator/animation_math/frame_selection.h"
#include "animator/base/pose_lanes.h"
#include "animator/base/transform.h"

namespace animator {
namespace {

bool IsBonePack(std::shared_ptr<FramePack> const& pack, uint32_t pairUid) {
  return pack && pack->pairUid == pairUid && pack->type == FramePackType::Mat4TRS;
}

PoseFrames BoneFramesOf(FramePack const& pack) { return CurrentFrames(static_cast<FramePackMat4TRS const&>(pack)); }

// The current frames of the pair's skeleton pack. Packs are keyed by their first track index, so
// the pair's pack stands under its translate index; a clip whose packs were keyed otherwise is
// searched, the last one met winning.
bool FindBoneFrames(AnimationClip const* clip, PairNodeTrees const& pair, PoseFrames& out) {
  if (clip == nullptr) return false;
  if (const auto it = clip->framepacks.find(pair.index_translate);
      it != clip->framepacks.end() && IsBonePack(it->second, pair.uid)) {
    out = BoneFramesOf(*it->second);
  } else {
    for (auto const& [key, pack] : clip->framepacks)
      if (IsBonePack(pack, pair.uid)) out = BoneFramesOf(*pack);
  }
  return out.t && out.r && out.s;
}

// The current frame of the pair's one-unit pack under the key (any key when key is 0).
template <FrameValue T>
Frame<T>* FindNormalFrame(AnimationClip const* clip, uint32_t pairUid, uint32_t key) {
  Frame<T>* found = nullptr;
  if (clip == nullptr) return found;
  for (auto const& [packKey, pack] : clip->framepacks) {
    if (!pack || pack->pairUid != pairUid || pack->type != FramePackType::Normal) continue;
    if (key != 0 && pack->characteristic != key) continue;
    auto const& unit = static_cast<FramePackNormal const&>(*pack).frameunit;
    found = AsFrame<T>(unit ? unit->currentFrame.get() : nullptr);
  }
  return found;
}

// run(bones, t, r, s, first, count) for every stretch of bones the mask applies, in position
// order, once prepare(n, r) has seen the rotations of the n positions.
template <typename Prepare, typename Run>
void ForEachBoneRun(PairNodeTrees& pair, AnimationClip const* clip, MaskMap const& masks, int maskValue,
                    Prepare&& prepare, Run&& run) {
  PoseFrames f;
  if (!pair.nodeTrees || !FindBoneFrames(clip, pair, f)) return;
  const std::span<Node* const> bones = pair.Bones();
  const size_t n = std::min({bones.size(), f.t->values.size(), f.r->values.size(), f.s->values.size()});
  const glm::vec3* t = f.t->values.data();
  const glm::quat* r = f.r->values.data();
  const glm::vec3* s = f.s->values.data();
  prepare(n, r);
  ForEachSelectedRun(MaskFor(masks, pair.index_translate), maskValue, 0, static_cast<int32_t>(n) - 1,
                     FlagPass::InRange, [&](int32_t first, int32_t count) {
                       run(bones.data(), t, r, s, static_cast<size_t>(first), static_cast<size_t>(count));
                     });
}

// op(node, t, r, s) for every bone the mask applies, in position order.
template <typename Op>
void ForEachBone(PairNodeTrees& pair, AnimationClip const* clip, MaskMap const& masks, int maskValue, Op&& op) {
  ForEachBoneRun(pair, clip, masks, maskValue, [](size_t, glm::quat const*) {},
                 [&](Node* const* bones, const glm::vec3* t, const glm::quat* r, const glm::vec3* s, size_t first,
                     size_t count) {
                   for (size_t k = first; k < first + count; ++k)
                     if (Node* node = bones[k]) op(*node, t[k], r[k], s[k]);
                 });
}

}  // namespace

void PairNodeTrees::CopyFrom(AnimationClip const* clip, MaskMap const& masks, int maskValue) {
  ForEachBone(
      *this, clip, masks, maskValue,
      [](Node& node, glm::vec3 const& t, glm::quat const& r, glm::vec3 const& s) { node.SetLocalTRS(t, r, s); });
}

void PairNodeTrees::Lerp(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) {
  if (weight < kWeightFloor) return;
  if (weight > kWeightCeiling) {
    CopyFrom(clip, masks, maskValue);
    return;
  }
  ForEachBone(*this, clip, masks, maskValue,
              [weight](Node& node, glm::vec3 const& t, glm::quat const& r, glm::vec3 const& s) {
                node.SyncLocalCopy();
                node.localTranslate = node.localTranslate * (1.0f - weight) + t * weight;
                node.localRotate = slerp_shortest(node.localRotate, r, weight);
                node.localScale = node.localScale * (1.0f - weight) + s * weight;
                node.localSync = kSyncCopy;
              });
}

namespace {

// Four bones to be changed together: all there, all last written as copies, no bone twice.
bool CopiesOfFourBones(Node* const* four) {
  for (int i = 0; i < 4; ++i) {
    if (!four[i] || four[i]->localSync != kSyncCopy) return false;
    for (int j = 0; j < i; ++j)
      if (four[j] == four[i]) return false;
  }
  return true;
}

// The change compose(t w, turn, s w + 1 - w) in front of each bone from position k to end, as
// PairNodeTrees::Additive says; four bones at a time where four copies stand side by side.
void AdditiveRun(Node* const* bones, const glm::vec3* t, const glm::quat* turns, const glm::vec3* s, float weight,
                 size_t k, size_t end) {
  auto one = [&](size_t i) {
    Node* node = bones[i];
    if (!node) return;
    const glm::vec3 translation = t[i] * weight;
    const glm::quat& rotation = turns[i];
    const glm::vec3 scale = s[i] * weight + (1.0f - weight);
    // A bone last written as a matrix keeps that matrix as its truth: it is multiplied, never
    // split first.
    if (node->localSync == kSyncCopy) {
      glm::vec3 lt = node->localTranslate, ls = node->localScale;
      glm::quat lr = node->localRotate;
      if (prepend_change(translation, rotation, scale, lt, lr, ls)) {
        node->SetLocalTRS(lt, lr, ls);
        return;
      }
    }
    node->SetLocalMat(multiply(compose(translation, rotation, scale), node->GetLocalMat()));
  };
#if defined(__SSE2__)
  using namespace lanes;
  const __m128 w = _mm_set1_ps(weight), rest = _mm_set1_ps(1.0f - weight);
  for (; k + 4 <= end; k += 4) {
    Node* const* four = bones + k;
    if (!CopiesOfFourBones(four)) {
      for (size_t i = k; i < k + 4; ++i) one(i);
      continue;
    }
    const Vec3s clipT = LoadVec3s(t + k), clipS = LoadVec3s(s + k);
    const Vec3s translation{_mm_mul_ps(clipT.x, w), _mm_mul_ps(clipT.y, w), _mm_mul_ps(clipT.z, w)};
    const Vec3s scale{_mm_add_ps(_mm_mul_ps(clipS.x, w), rest), _mm_add_ps(_mm_mul_ps(clipS.y, w), rest),
                      _mm_add_ps(_mm_mul_ps(clipS.z, w), rest)};
    // Each vec3 is read with the float after it, inside the node.
    auto load = [four](int i, glm::vec3 const Node::*member) { return _mm_loadu_ps(&(four[i]->*member).x); };
    Vec3s lt = Vec3sOf(load(0, &Node::localTranslate), load(1, &Node::localTranslate), load(2, &Node::localTranslate),
                       load(3, &Node::localTranslate));
    Vec3s ls = Vec3sOf(load(0, &Node::localScale), load(1, &Node::localScale), load(2, &Node::localScale),
                       load(3, &Node::localScale));
    Quats lr = QuatsOf(_mm_loadu_ps(&four[0]->localRotate.x), _mm_loadu_ps(&four[1]->localRotate.x),
                       _mm_loadu_ps(&four[2]->localRotate.x), _mm_loadu_ps(&four[3]->localRotate.x));
    const int taken = prepend_change4(translation, LoadQuats(turns + k), scale, lt, lr, ls);
    if (taken != 0) {
      alignas(16) float tt[4][4], tr[4][4], ts[4][4];
      StoreLanes(lt, tt);
      StoreLanes(lr, tr);
      StoreLanes(ls, ts);
      // A lane holds x, y, z (and w) in the order the node's vectors and rotation keep them.
      for (int i = 0; i < 4; ++i) {
        if (!(taken & (1 << i))) continue;
        Node& node = *four[i];
        std::memcpy(&node.localTranslate, tt[i], sizeof node.localTranslate);
        std::memcpy(&node.localRotate, tr[i], sizeof node.localRotate);
        std::memcpy(&node.localScale, ts[i], sizeof node.localScale);
        node.localSync = kSyncCopy;
      }
    }
    for (int refused = ~taken & 0xF; refused; refused &= refused - 1)
      one(k + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(refused))));
  }
#endif
  for (; k < end; ++k) one(k);
}

}  // namespace

void PairNodeTrees::Additive(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) {
  if (weight < kWeightFloor) return;
  // The weighted rotations slerp(identity, r, weight), every position at once.
  auto turn = [&](size_t n, glm::quat const* r) {
    if (identities_.size() < n) identities_.resize(n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (turns_.size() < n) turns_.resize(n);
    slerp_shortest(identities_.data(), r, weight, turns_.data(), n);
  };
  ForEachBoneRun(*this, clip, masks, maskValue, turn,
                 [&](Node* const* bones, const glm::vec3* t, const glm::quat*, const glm::vec3* s, size_t first,
                     size_t count) { AdditiveRun(bones, t, turns_.data(), s, weight, first, first + count); });
}

namespace {

// op(weights, i, clip value) for every weight the mask applies, after the target took the
// clip's weight count; nothing when the mask applies no weight at all.
template <typename Op>
void ForEachWeight(PairBlendShape& pair, AnimationClip const* clip, MaskMap const& masks, int maskValue, Op&& op) {
  Frame<float>* frame = pair.blendShape ? FindNormalFrame<float>(clip, pair.uid, 0) : nullptr;
  if (!frame) return;
  Mask const& mask = MaskFor(masks, pair.index_blendshape);
  if (mask.maskor == 0 && maskValue != 0) return;
  const int32_t n = static_cast<int32_t>(frame->values.size());
  pair.blendShape->Resize(n);
  ForEachSelected(mask, maskValue, 0, n - 1, FlagPass::InRange, [&](int32_t i) {
    op(pair.blendShape->bsdata[static_cast<size_t>(i)], frame->values[static_cast<size_t>(i)]);
  });
}

}  // namespace

void PairBlendShape::CopyFrom(AnimationClip const* clip, MaskMap const& masks, int maskValue) {
  ForEachWeight(*this, clip, masks, maskValue, [](float& own, float value) { own = value; });
}

void PairBlendShape::Lerp(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) {
  if (weight < kWeightFloor) return;
  if (weight > kWeightCeiling) {
    CopyFrom(clip, masks, maskValue);
    return;
  }
  ForEachWeight(*this, clip, masks, maskValue,
                [weight](float& own, float value) { own = own * (1.0f - weight) + value * weight; });
}

void PairBlendShape::Additive(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) {
  if (weight < kWeightFloor) return;
  ForEachWeight(*this, clip, masks, maskValue, [weight](float& own, float value) { own += value * weight; });
}

namespace {

// A camera track takes part when its mask is absent or empty, or its first flag is the value.
bool TrackApplies(MaskMap const& masks, uint32_t index, int maskValue) {
  const auto it = masks.find(index);
  return it == masks.end() || it->second.mask.empty() || it->second.mask[0] == maskValue;
}

// op(camera value, clip value) for each applied track, position, look-at, up, then fov or size;
// nothing unless the clip holds all four.
template <typename Op>
void ForEachCameraTrack(PairCamera& pair, AnimationClip const* clip, MaskMap const& masks, int maskValue, Op&& op) {
  if (!pair.camera) return;
  auto* position = FindNormalFrame<glm::vec3>(clip, pair.uid, pair.index_camera_position);
  auto* lookat = FindNormalFrame<glm::vec3>(clip, pair.uid, pair.index_lookat_position);
  auto* up = FindNormalFrame<glm::vec3>(clip, pair.uid, pair.index_camera_up);
  auto* fov = FindNormalFrame<float>(clip, pair.uid, pair.index_camera_fov_orthsize);
  if (!position || !lookat || !up || !fov) return;
  if (position->values.empty() || lookat->values.empty() || up->values.empty() || fov->values.empty()) return;
  Camera& camera = *pair.camera;
  if (TrackApplies(masks, pair.index_camera_position, maskValue)) op(camera.camera_position, position->values[0]);
  if (TrackApplies(masks, pair.index_lookat_position, maskValue)) op(camera.lookat_position, lookat->values[0]);
  if (TrackApplies(masks, pair.index_camera_up, maskValue)) op(camera.camera_up, up->values[0]);
  if (TrackApplies(masks, pair.index_camera_fov_orthsize, maskValue)) op(camera.camera_fov_orthsize, fov->values[0]);
}

}  // namespace

void PairCamera::CopyFrom(AnimationClip const* clip, MaskMap const& masks, int maskValue) {
  ForEachCameraTrack(*this, clip, masks, maskValue, [](auto& own, auto const& value) { own = value; });
}

void PairCamera::Lerp(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) {
  if (weight < kWeightFloor) return;
  if (weight > kWeightCeiling) {
    CopyFrom(clip, masks, maskValue);
    return;
  }
  ForEachCameraTrack(*this, clip, masks, maskValue,
                     [weight](auto& own, auto const& value) { own = own * (1.0f - weight) + value * weight; });
}

void PairCamera::Additive(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) {
  if (weight < kWeightFloor) return;
  ForEachCameraTrack(*this, clip, masks, maskValue, [weight](auto& own, auto const& value) { own += value * weight; });
}

}  // namespace animator
