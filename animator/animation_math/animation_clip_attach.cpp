// Binding a pair's tracks to a clip: keyframe tracks given by the caller, or tracks the clip makes
// at the target's rest values for values set from outside. Either way every track gets an origin
// frame holding the rest pose and a current frame copied from it, and an attach that fails part
// way takes back what it attached, so the pair can be attached later.
#include <array>
#include <string>

#include <fmt/format.h>

#include "animator/animation/pair.h"
#include "animator/animation_math/animation_clip.h"
#include "animator/animation_math/frame_kind.h"
#include "utils/log.h"

namespace animator {
namespace {

constexpr int kMaxTracks = 4;

struct Slot {
  uint32_t index;
  FrameType type;
  bool unitScale;        // rests at (1, 1, 1) rather than the additive identity
  const char* getter;    // names the index in log lines
  const char* external;  // name of the external track
};

// What the pair's kind decides: the tracks by vector position, and whether its units form one
// skeleton pack (else one pack per unit).
struct Layout {
  const char* kind = nullptr;
  int count = 0;
  std::array<Slot, kMaxTracks> slots{};
  bool bonePack = false;
};

bool LayoutOf(Pair* pair, Layout& out) {
  if (pair == nullptr) return false;
  switch (pair->type) {
    case PairType::NodeTrees: {
      auto* p = static_cast<PairNodeTrees*>(pair);
      out = {"NodeTrees", 3,
             {{{p->GetTranslateIndex(), FrameType::Vec3, false, "GetTranslateIndex", "boneAnim_translate_external"},
               {p->GetRotateIndex(), FrameType::Quat, false, "GetRotateIndex", "boneAnim_rotate_external"},
               {p->GetScaleIndex(), FrameType::Vec3, true, "GetScaleIndex", "boneAnim_scale_external"}}},
             true};
      return true;
    }
    case PairType::BlendShape: {
      auto* p = static_cast<PairBlendShape*>(pair);
      out = {"BlendShape", 1, {{{p->GetBlendShapeIndex(), FrameType::Float, false, "GetBlendShapeIndex", "bsAnim_external"}}},
             false};
      return true;
    }
    case PairType::Camera: {
      auto* p = static_cast<PairCamera*>(pair);
      out = {"Camera", 4,
             {{{p->GetCameraPositionIndex(), FrameType::Vec3, false, "GetCameraPositionIndex",
                "camera_position_Anim_external"},
               {p->GetlLookatPositionIndex(), FrameType::Vec3, false, "GetlLookatPositionIndex",
                "lookat_position_Anim_external"},
               {p->GetCameraUpIndex(), FrameType::Vec3, false, "GetCameraUpIndex", "camera_up_Anim_external"},
               {p->GetCameraFovOrthsizeIndex(), FrameType::Float, false, "GetCameraFovOrthsizeIndex",
                "camera_fov_orthsize_Anim_external"}}},
             false};
      return true;
    }
    default:
      return false;
  }
}

using Frames = std::array<std::shared_ptr<FrameBase>, kMaxTracks>;
using Tracks = std::array<std::shared_ptr<FramesDataBase>, kMaxTracks>;

// Origin frames over [start, end] at the fill values, then the target's rest pose written in.
Frames OriginFrames(Pair* pair, Layout const& layout, int start, int end) {
  Frames origins;
  for (int i = 0; i < layout.count; ++i) {
    Slot const& slot = layout.slots[i];
    origins[i] = slot.unitScale ? std::make_shared<Frame<glm::vec3>>(start, end, glm::vec3(1.0f))
                                : MakeIdentityFrame(slot.type, start, end);
  }
  switch (pair->type) {
    case PairType::NodeTrees:
      static_cast<PairNodeTrees*>(pair)->GetLocalOrigin(AsFrame<glm::vec3>(origins[0].get())->values,
                                                        AsFrame<glm::quat>(origins[1].get())->values,
                                                        AsFrame<glm::vec3>(origins[2].get())->values);
      break;
    case PairType::BlendShape:
      static_cast<PairBlendShape*>(pair)->GetLocalOrigin(AsFrame<float>(origins[0].get())->values);
      break;
    case PairType::Camera:
      static_cast<PairCamera*>(pair)->GetLocalOrigin(
          AsFrame<glm::vec3>(origins[0].get())->values, AsFrame<glm::vec3>(origins[1].get())->values,
          AsFrame<glm::vec3>(origins[2].get())->values, AsFrame<float>(origins[3].get())->values);
      break;
    default:
      break;
  }
  return origins;
}

// "data[0](a),data[1](b),..." of one index field of the tracks.
template <typename Field>
std::string IndexList(Tracks const& tracks, int count, Field field) {
  std::string out;
  for (int i = 0; i < count; ++i) out += fmt::format("{}data[{}]({})", i ? "," : "", i, field(*tracks[i]));
  return out;
}

// One keyframe of the frame's values, as the track of a value set from outside.
std::shared_ptr<FramesDataBase> ExternalTrack(FrameBase* frame, const char* name) {
  std::shared_ptr<FramesDataBase> out;
  WithValueType(frame->type, [&]<typename T>(std::type_identity<T>) {
    out = std::make_shared<FramesData<T>>(static_cast<Frame<T>*>(frame)->values, 1, 0, frame->endIndex, name, false);
  });
  return out;
}

// Elements of a pair's external tracks (bones, weights, or the two camera values); 0 when it has none.
int ExternalCount(Pair* pair) {
  switch (pair->type) {
    case PairType::NodeTrees: return static_cast<int>(static_cast<PairNodeTrees*>(pair)->index_name_map.size());
    case PairType::BlendShape: return static_cast<PairBlendShape*>(pair)->WeightCount();
    default: return 2;
  }
}

}  // namespace

std::shared_ptr<FrameUnit> AnimationClip::AddFramesData(uint32_t index, std::shared_ptr<FramesDataBase> data,
                                                        std::shared_ptr<FrameBase> origin,
                                                        std::shared_ptr<FrameBase> current) {
  if (frameunits.contains(index)) return nullptr;
  auto unit = std::make_shared<FrameUnit>();
  unit->frameData = std::move(data);
  unit->originFrame = std::move(origin);
  unit->currentFrame = std::move(current);
  frameunits.emplace(index, unit);
  return unit;
}

namespace {

// Attaches one unit per track in layout order and registers the pair's packs; on a taken index
// logs it and takes back the units of this call.
bool AttachUnits(AnimationClip& clip, Layout const& layout, uint32_t pairUid, Tracks const& tracks,
                 Frames const& origins) {
  std::array<std::shared_ptr<FrameUnit>, kMaxTracks> units;
  for (int i = 0; i < layout.count; ++i) {
    Slot const& slot = layout.slots[i];
    units[i] = clip.AddFramesData(slot.index, tracks[i], origins[i], CopyFrameAs(slot.type, origins[i].get()));
    if (!units[i]) {
      KLOGE(LOG_MODULE_ANIMATION, "AddFramesDataWithPair({}) Failed, frameData already has data(index={}) {}",
            layout.kind, slot.index, slot.getter);
      for (int j = 0; j < i; ++j) clip.frameunits.erase(layout.slots[j].index);
      return false;
    }
  }
  auto const& s = layout.slots;
  if (layout.bonePack) {
    clip.framepacks.emplace(s[0].index, std::make_shared<FramePackMat4TRS>(pairUid, units[0], s[0].index, units[1],
                                                                           s[1].index, units[2], s[2].index));
  } else {
    for (int i = 0; i < layout.count; ++i)
      clip.framepacks.emplace(s[i].index, std::make_shared<FramePackNormal>(pairUid, units[i], s[i].index));
  }
  return true;
}

}  // namespace

bool AnimationClip::AddFramesData(Pair* pair, std::vector<std::shared_ptr<FramesDataBase>> const& data) {
  Layout layout;
  if (!LayoutOf(pair, layout)) {
    KLOGE(LOG_MODULE_ANIMATION, "AddFramesDataWithPair Failed, PairType Error");
    return false;
  }
  Tracks tracks;
  bool fits = static_cast<int>(data.size()) >= layout.count;
  for (int i = 0; fits && i < layout.count; ++i) {
    tracks[i] = data[static_cast<size_t>(i)];
    fits = tracks[i] && tracks[i]->type == layout.slots[i].type &&
           tracks[i]->frameNum == (i == 0 ? frameNum : tracks[0]->frameNum);
  }
  if (!fits) {
    KLOGE(LOG_MODULE_ANIMATION, "AddFramesDataWithPair({}) Failed, FramesData error", layout.kind);
    return false;
  }
  for (int i = 1; i < layout.count; ++i) {
    if (tracks[i]->startIndex != tracks[0]->startIndex) {
      KLOGE(LOG_MODULE_ANIMATION, "AddFramesDataWithPair({}) Failed, startIndex mismatch {}", layout.kind,
            IndexList(tracks, layout.count, [](FramesDataBase const& t) { return t.startIndex; }));
      return false;
    }
  }
  for (int i = 1; i < layout.count; ++i) {
    if (tracks[i]->endIndex != tracks[0]->endIndex) {
      KLOGE(LOG_MODULE_ANIMATION, "AddFramesDataWithPair({}) Failed, endIndex mismatch {}", layout.kind,
            IndexList(tracks, layout.count, [](FramesDataBase const& t) { return t.endIndex; }));
      return false;
    }
  }
  const Frames origins = OriginFrames(pair, layout, tracks[0]->startIndex, tracks[0]->endIndex);
  return AttachUnits(*this, layout, pair->uid, tracks, origins);
}

bool AnimationClip::AddFramesData(Pair* pair) {
  Layout layout;
  if (!LayoutOf(pair, layout)) {
    KLOGE(LOG_MODULE_ANIMATION, "AddFramesDataWithPair Failed, PairType Error");
    return false;
  }
  const int count = ExternalCount(pair);
  if (count <= 0) {
    // A frame over index 0 with no value would claim an element it does not hold.
    KLOGE(LOG_MODULE_ANIMATION, "AddFramesDataWithPair({}) Failed, pair has no elements", layout.kind);
    return false;
  }
  const Frames origins = OriginFrames(pair, layout, 0, count - 1);
  Tracks tracks;
  for (int i = 0; i < layout.count; ++i) tracks[i] = ExternalTrack(origins[i].get(), layout.slots[i].external);
  return AttachUnits(*this, layout, pair->uid, tracks, origins);
}

namespace {

template <typename Match>
void RemovePacks(tsl::robin_map<uint32_t, std::shared_ptr<FramePack>>& packs,
                 tsl::robin_map<uint32_t, std::shared_ptr<FrameUnit>>& units, Match&& match) {
  for (auto it = packs.begin(); it != packs.end();) {
    if (!it->second || !match(*it->second)) {
      ++it;
      continue;
    }
    PackUnits named;
    if (UnitsOf(*it->second, named)) {
      for (int i = 0; i < named.count; ++i) units.erase(named.index[static_cast<size_t>(i)]);
    } else {
      KLOGE(LOG_MODULE_ANIMATION, "RemoveFramesData fp->type == ???");
    }
    it = packs.erase(it);
  }
}

}  // namespace

void AnimationClip::RemoveFramesData(Pair* pair) {
  if (pair == nullptr) return;
  const uint32_t pairUid = pair->uid;
  RemovePacks(framepacks, frameunits, [&](FramePack const& pack) { return pack.pairUid == pairUid; });
}

void AnimationClip::RemoveFramesData(uint32_t key) {
  RemovePacks(framepacks, frameunits, [&](FramePack const& pack) { return pack.characteristic == key; });
}

}  // namespace animator
