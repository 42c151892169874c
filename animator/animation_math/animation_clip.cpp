/*
 * Holds the clip's construction, reset, clearing and its two JSON dumps. Both dumps write the same
 * fields under the same keys, one through RapidJSON and one through nlohmann, so a field added to
 * one belongs in the other. Units do not appear directly, only through what their packs print.
 */
#include "animator/animation_math/animation_clip.h"

#include <cmath>
#include <utility>

#include "animator/base/json_value.h"

namespace animator {
namespace {

float Duration(int frameNum, float fps) {
  // NaN and infinite rates fail isfinite and give 0, so the division never sees them. For example,
  // 45 frames at 30 fps last 1.5.
  if (!(std::isfinite(fps) && fps > 0.0f) || frameNum <= 0) return 0.0f;
  return static_cast<float>(frameNum) / fps;
}

std::string PackKey(uint32_t key) { return "framepacks[" + std::to_string(key) + "]"; }

}  // namespace

AnimationClip::AnimationClip(std::string clipName) : name(std::move(clipName)) {}

AnimationClip::AnimationClip(int frames, float rate, bool loop, std::string clipName)
    : name(std::move(clipName)), frameNum(frames), fps(rate), isLoop(loop), animtime(Duration(frames, rate)) {}

void AnimationClip::Reset() {
  frameProgress = 0.0f;
  // Only the current frames are rewritten; keyframe data, origin frames and packs stay attached,
  // so the clip can be sampled again at once.
  for (auto const& [key, unit] : frameunits)
    if (unit && unit->currentFrame) unit->currentFrame->CopyFrom(unit->originFrame.get(), emptyMask, 0);
}

void AnimationClip::Clear() {
  framepacks.clear();
  frameunits.clear();
}

rapidjson::Value AnimationClip::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("name", to_value(name, document), allocator);
  out.AddMember("frameNum", frameNum, allocator);
  out.AddMember("fps", static_cast<double>(fps), allocator);
  out.AddMember("isLoop", isLoop, allocator);
  out.AddMember("animtime", static_cast<double>(animtime), allocator);
  out.AddMember("frameProgress", static_cast<double>(frameProgress), allocator);
  // Packs come out in the hash map's order, which is not sorted by key.
  for (auto const& [key, pack] : framepacks)
    out.AddMember(to_value(PackKey(key), document), dump_or_empty(pack.get(), document, level), allocator);
  return out;
}

nlohmann::json AnimationClip::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  out["name"] = valid_utf8(name);
  out["frameNum"] = frameNum;
  out["fps"] = static_cast<double>(fps);
  out["isLoop"] = isLoop;
  out["animtime"] = static_cast<double>(animtime);
  out["frameProgress"] = static_cast<double>(frameProgress);
  for (auto const& [key, pack] : framepacks) out[PackKey(key)] = dump_or_empty(pack.get(), level);
  return out;
}

}  // namespace animator
