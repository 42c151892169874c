/*
 * Turns raw file bytes into typed key-frame packs, and a running time into the loop position at
 * which packs are sampled. MakePack checks frame size and range before it forms a pointer into the
 * file; ReadFrames then copies the frames out, so a pack does not depend on the buffer afterwards.
 */
#include "core/ecs/anim_curves_clip.h"

#include <array>
#include <cmath>
#include <cstring>

#include "utils/log.h"

namespace kelo {

namespace {

template <typename T>
std::shared_ptr<BaseSampleFramePack> ReadFrames(eKeyFrameType type, eKeyFrameSeniorType channel, const uint8_t* src,
                                                size_t frameSize, size_t count) {
  auto pack = std::make_shared<SampleFramePack<T>>(type, channel);
  pack->data.resize(count);
  // memcpy is used because src need not be aligned for T. Stepping by frameSize instead of
  // sizeof(T) passes over a frame's surplus bytes.
  for (size_t k = 0; k < count; ++k) std::memcpy(&pack->data[k], src + k * frameSize, sizeof(T));
  return pack;
}

}  // namespace

std::shared_ptr<BaseSampleFramePack> AnimCurvesClip::MakePack(eKeyFrameSeniorType channel,
                                                              const std::vector<uint8_t>& file, int offset,
                                                              int frameSize, int frameCount) {
  // Values per frame -> the frame type.
  static constexpr std::array<int, 4> kTypeByComponents = {-1, KEY_FRAME_FLOAT, KEY_FRAME_VEC2, KEY_FRAME_VEC3};
  // Integer division: 10 bytes give 2 components and so vec2, while 16 give 4 and are refused.
  const int components = frameSize / 4;
  if (frameSize < 4 || components >= static_cast<int>(kTypeByComponents.size())) {
    KLOGE(LOG_MODULE_ECS, "AnimCurvesClip::MakePack unsupported frame size:{}", frameSize);
    return nullptr;
  }
  // Computed in 64 bits, as frameCount times frameSize can overflow an int. Zero frames pass and
  // give an empty pack.
  if (offset < 0 || frameCount < 0 ||
      static_cast<uint64_t>(offset) + static_cast<uint64_t>(frameCount) * static_cast<uint64_t>(frameSize) >
          file.size()) {
    KLOGE(LOG_MODULE_ECS, "AnimCurvesClip::MakePack range offset:{} frames:{} x {} outside {} bytes", offset,
          frameCount, frameSize, file.size());
    return nullptr;
  }
  const uint8_t* src = file.data() + offset;
  const auto type = static_cast<eKeyFrameType>(kTypeByComponents[components]);
  const size_t size = static_cast<size_t>(frameSize), count = static_cast<size_t>(frameCount);
  switch (type) {
    case KEY_FRAME_FLOAT:
      return ReadFrames<float>(type, channel, src, size, count);
    case KEY_FRAME_VEC2:
      return ReadFrames<glm::vec2>(type, channel, src, size, count);
    case KEY_FRAME_VEC3:
      return ReadFrames<glm::vec3>(type, channel, src, size, count);
  }
  return nullptr;
}

float AnimCurvesClip::GetProcessByTime(double timeMs) const {
  const double d = duration;
  if (!(d > 0.0) || !std::isfinite(d) || !std::isfinite(timeMs)) return 0.0f;
  // floor wraps negative times forward as well: with a duration of 1000, 2500 leaves 500 (progress
  // 0.5) and -250 leaves 750 (progress 0.75).
  const float r = static_cast<float>(timeMs - std::floor(timeMs / d) * d);
  return r / duration;
}

}  // namespace kelo
