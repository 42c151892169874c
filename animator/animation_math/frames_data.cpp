/*
 * Stores keyframes in one flat array and samples them into frames, either a single keyframe or the
 * blend of two. Both constructors pass through Accept, which settles the counts before any value
 * is stored, so the sampling methods can compute offsets from frameNum and unitNum alone. The
 * base-class overloads compare the type tag and cast; the typed overloads check the range, then
 * copy or blend the runs of units the mask selects. GetDataLerp hands over to GetData whenever one
 * keyframe alone decides the result.
 */
#include "animator/animation_math/frames_data.h"

#include <algorithm>
#include <cstdio>

#include <glm/gtc/type_ptr.hpp>

#include "animator/animation_math/frame_selection.h"
#include "animator/animation_math/value_blend.h"
#include "animator/base/json_value.h"
#include "utils/log.h"

namespace animator {
namespace {

constexpr float kNearerKeyframe = 0.5f;
constexpr float kFirstKeyframeBelow = 0.0001f;
constexpr float kSecondKeyframeAbove = 0.9999f;

template <FrameValue T>
T FromFloats(const float* f) {
  if constexpr (std::same_as<T, float>) {
    return *f;
  } else if constexpr (std::same_as<T, glm::vec2>) {
    return glm::make_vec2(f);
  } else if constexpr (std::same_as<T, glm::vec3>) {
    return glm::make_vec3(f);
  } else if constexpr (std::same_as<T, glm::vec4>) {
    return glm::make_vec4(f);
  } else if constexpr (std::same_as<T, glm::quat>) {
    return glm::quat(f[3], f[0], f[1], f[2]);  // x, y, z, w in the array; w first here
  } else {
    return glm::make_mat4(f);
  }
}

template <FrameValue T>
const char* BlendError() {
  if constexpr (std::same_as<T, glm::quat>) return "GetDataLerp quat input error";
  if constexpr (std::same_as<T, glm::mat4>) return "GetDataLerp mat4 input error";
  return "GetDataLerp input error";
}

}  // namespace

bool FramesDataBase::Accept(int frames, int start, int end, int64_t available) {
  // Widened to 64 bits before subtracting, so extreme bounds cannot overflow. The range is
  // inclusive: 2 to 5 is 4 units.
  const int64_t units = static_cast<int64_t>(end) - start + 1;
  // -1 marks counts that describe no track. Zero keyframes are accepted and need no values; 10
  // keyframes of 4 units need 40, so 39 available are refused and 41 are accepted.
  const int64_t needed = frames < 0 || start < 0 || units < 1 ? -1 : static_cast<int64_t>(frames) * units;
  if (needed >= 0 && needed <= available) {
    frameNum = frames;
    startIndex = start;
    endIndex = end;
    unitNum = static_cast<int32_t>(units);
    return true;
  }
  KLOGE(LOG_MODULE_ANIMATION,
        "(FramesData) track {} refused: frameNum={} startIndex={} endIndex={}, {} values given for {} units", name,
        frames, start, end, available, units);
  // A refused track still gets an ordered, non-negative range: -2 to -5 becomes 0 to 0. frameNum
  // and unitNum keep their initial 0, so the index test in GetData turns down any index.
  startIndex = std::max(start, 0);
  endIndex = std::max(end, startIndex);
  return false;
}

rapidjson::Value FramesDataBase::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  auto& allocator = document.GetAllocator();
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("Base", Base::PrintSelf(document, level), allocator);
  out.AddMember("type", to_value(to_string(type), document), allocator);
  out.AddMember("name", to_value(name, document), allocator);
  out.AddMember("frameNum", frameNum, allocator);
  out.AddMember("startIndex", startIndex, allocator);
  out.AddMember("endIndex", endIndex, allocator);
  out.AddMember("unitNum", unitNum, allocator);
  out.AddMember("internalLerp", internalLerp, allocator);
  return out;
}

// Gives the same member names as the rapidjson form above, so a field added to one belongs in the
// other too.
nlohmann::json FramesDataBase::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["Base"] = Base::PrintSelf(level);
  out["type"] = to_string(type);
  out["name"] = name;
  out["frameNum"] = frameNum;
  out["startIndex"] = startIndex;
  out["endIndex"] = endIndex;
  out["unitNum"] = unitNum;
  out["internalLerp"] = internalLerp;
  return out;
}

bool FramesDataBase::Check(FramesDataBase const* other) const {
  // A track compared with itself fails because the uids match. Value types may differ, since
  // translation is checked against rotation, and unitNum needs no test of its own because the
  // range determines it.
  const bool agree = other != nullptr && other->uid != uid && other->frameNum == frameNum &&
                     other->startIndex == startIndex && other->endIndex == endIndex && type != FrameType::Unknown;
  if (!agree) {
    std::fputs("ERROR!!!FramesData Check Failed\n", stdout);
    std::fflush(stdout);
  }
  return agree;
}

template <FrameValue T>
FramesData<T>::FramesData(const float* data, int length, int frames, int start, int end, std::string trackName,
                          bool lerp)
    : FramesDataBase(kFrameTypeOf<T>, std::move(trackName), lerp) {
  // A null array counts as no floats and a negative length as 0. The division below drops an
  // incomplete last value: 10 floats hold 3 values of 3 floats each.
  const int64_t floats = data == nullptr ? 0 : std::max(length, 0);
  if (!Accept(frames, start, end, floats / kFloatsOf<T>)) return;
  // Exactly this many values are read; surplus floats in the array are ignored.
  const size_t count = static_cast<size_t>(frameNum) * static_cast<size_t>(unitNum);
  animData.reserve(count);
  for (size_t i = 0; i < count; ++i) animData.push_back(FromFloats<T>(data + i * kFloatsOf<T>));
}

template <FrameValue T>
FramesData<T>::FramesData(std::vector<T> const& data, int frames, int start, int end, std::string trackName,
                          bool lerp)
    : FramesDataBase(kFrameTypeOf<T>, std::move(trackName), lerp) {
  // The vector is copied whole, so animData may be longer than frameNum x unitNum. Surplus values
  // sit at the end and do not shift the keyframe offsets.
  if (Accept(frames, start, end, static_cast<int64_t>(data.size()))) animData = data;
}

template <FrameValue T>
rapidjson::Value FramesData<T>::PrintSelf(rapidjson::Document& document, DetailLevel level) {
  rapidjson::Value out(rapidjson::kObjectType);
  out.AddMember("FramesDataBase", FramesDataBase::PrintSelf(document, level), document.GetAllocator());
  out.AddMember("animData size", static_cast<int32_t>(animData.size()), document.GetAllocator());
  return out;
}

template <FrameValue T>
nlohmann::json FramesData<T>::PrintSelf(DetailLevel level) {
  nlohmann::json out = nlohmann::json::object();
  out["FramesDataBase"] = FramesDataBase::PrintSelf(level);
  out["animData size"] = static_cast<int32_t>(animData.size());
  return out;
}

template <FrameValue T>
bool FramesData<T>::Covers(const Frame<T>* frame) const {
  // Sampling writes through a raw pointer at the frame's own element indices, so the buffer must
  // reach past endIndex whatever range the frame claims. A track over 2 to 5 needs at least 6
  // values.
  return frame != nullptr && frame->startIndex <= startIndex && frame->endIndex >= endIndex &&
         frame->values.size() > static_cast<size_t>(endIndex);
}

template <FrameValue T>
void FramesData<T>::GetData(FrameBase* frame, int index, Mask const& mask, int maskValue) {
  // The tag comparison is what makes the downcast valid; the typed overload then does the range
  // checks.
  if (frame != nullptr && frame->type == type) GetData(static_cast<Frame<T>*>(frame), index, mask, maskValue);
}

template <FrameValue T>
void FramesData<T>::GetDataLerp(FrameBase* frame, int index0, int index1, float t, Mask const& mask,
                                int maskValue) {
  if (frame != nullptr && frame->type == type)
    GetDataLerp(static_cast<Frame<T>*>(frame), index0, index1, t, mask, maskValue);
}

template <FrameValue T>
void FramesData<T>::GetData(Frame<T>* frame, int index, Mask const& mask, int maskValue) {
  if (!Covers(frame) || index < 0 || index >= frameNum) {
    KLOGE(LOG_MODULE_ANIMATION, "GetData input error");
    return;
  }
  // With 4 units per keyframe, keyframe 3 starts at element 12.
  const T* keyframe = animData.data() + static_cast<size_t>(index) * static_cast<size_t>(unitNum);
  T* out = frame->values.data();
  ForEachSelectedRun(mask, maskValue, startIndex, endIndex, FlagPass::InRange, [&](int32_t first, int32_t count) {
    // first counts in frame elements, so only the source side subtracts startIndex. For a track
    // starting at 2, a run of 3 from element 4 copies units 2 to 4 into elements 4 to 6.
    std::copy_n(keyframe + (first - startIndex), count, out + first);
  });
}

template <FrameValue T>
void FramesData<T>::GetDataLerp(Frame<T>* frame, int index0, int index1, float t, Mask const& mask,
                                int maskValue) {
  // The three shortcuts come before the index check, so the keyframe that is not used may be out
  // of range: at t = 0 an index1 equal to frameNum does no harm. GetData checks the one it is
  // given.
  if (!internalLerp) return GetData(frame, t <= kNearerKeyframe ? index0 : index1, mask, maskValue);
  if (index0 == index1 || t < kFirstKeyframeBelow) return GetData(frame, index0, mask, maskValue);
  if (t > kSecondKeyframeAbove) return GetData(frame, index1, mask, maskValue);
  if (!Covers(frame) || index0 < 0 || index0 >= frameNum || index1 < 0 || index1 >= frameNum) {
    KLOGE(LOG_MODULE_ANIMATION, BlendError<T>());
    return;
  }
  const T* a = animData.data() + static_cast<size_t>(index0) * static_cast<size_t>(unitNum);
  const T* b = animData.data() + static_cast<size_t>(index1) * static_cast<size_t>(unitNum);
  T* out = frame->values.data();
  ForEachSelectedRun(mask, maskValue, startIndex, endIndex, FlagPass::InRange, [&](int32_t first, int32_t count) {
    const int32_t u = first - startIndex;
    // BlendRun does not clamp its weight. A t below 0 or above 1 has already been answered by the
    // shortcuts with a whole keyframe, so nothing is extrapolated here.
    BlendRun(a + u, b + u, t, out + first, size_t(count));
  });
}

// The template bodies live in this source file and the header declares these instantiations
// extern, so a further value type needs a line in both places.
template class FramesData<float>;
template class FramesData<glm::vec2>;
template class FramesData<glm::vec3>;
template class FramesData<glm::vec4>;
template class FramesData<glm::quat>;
template class FramesData<glm::mat4>;

}  // namespace animator
