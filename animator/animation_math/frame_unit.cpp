/*
 * Makes one clip's copy of a track from another's and dumps a track as JSON. Copies share
 * everything but the current frame through shared_ptr, so writing current values stays local to
 * one copy, while a write into the origin frame shows in all of them.
 */
#include "animator/animation_math/frame_unit.h"

#include "animator/animation_math/frame_kind.h"
#include "animator/base/json_value.h"
#include "utils/log.h"

namespace animator {

FrameUnit::FrameUnit(FrameUnit const& source, bool fake) : originFrame(source.originFrame), isFake(fake) {
  if (!fake) {
    frameData = source.frameData;
    referenceFrame = source.referenceFrame;
  }
  // The type comes from the source's current frame but the values from its origin frame, so a
  // missing origin also ends in the log call below with currentFrame null.
  const FrameType type = source.currentFrame ? source.currentFrame->GetType() : FrameType::Unknown;
  currentFrame = CopyFrameAs(type, source.originFrame.get());
  if (!currentFrame) KLOGE(LOG_MODULE_ANIMATION, "_t.currentFrame->GetType() == ???");
}

rapidjson::Value FrameUnit::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("isFake", isFake, allocator);
  out.AddMember("frameData", dump_or_empty(frameData.get(), document, level), allocator);
  out.AddMember("referenceFrame", dump_or_empty(referenceFrame.get(), document, level), allocator);
  out.AddMember("originFrame", dump_or_empty(originFrame.get(), document, level), allocator);
  out.AddMember("currentFrame", dump_or_empty(currentFrame.get(), document, level), allocator);
  return out;
}

nlohmann::json FrameUnit::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["isFake"] = isFake;
  out["frameData"] = dump_or_empty(frameData.get(), level);
  out["referenceFrame"] = dump_or_empty(referenceFrame.get(), level);
  out["originFrame"] = dump_or_empty(originFrame.get(), level);
  out["currentFrame"] = dump_or_empty(currentFrame.get(), level);
  return out;
}

}  // namespace animator
