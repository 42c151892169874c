// Baked key-frame curves of 2-D rotation, translation and scale, sampled by clip progress.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kelo {

enum eKeyFrameType : uint32_t { KEY_FRAME_FLOAT = 0, KEY_FRAME_VEC2 = 1, KEY_FRAME_VEC3 = 2 };

// The channel a pack animates; other values are kept but never sampled.
enum eKeyFrameSeniorType : int32_t {
  KEY_FRAME_ROTATION = 1,     // float, radians about z
  KEY_FRAME_TRANSLATION = 2,  // vec2, local translation
  KEY_FRAME_SCALE = 3,        // vec2, factors on the base scale
};

class BaseSampleFramePack {
 public:
  BaseSampleFramePack(eKeyFrameType type, eKeyFrameSeniorType channel) : frameType(type), channel(channel) {}
  virtual int32_t GetDataNum() const = 0;
  virtual ~BaseSampleFramePack() = default;

  eKeyFrameType frameType;
  eKeyFrameSeniorType channel;
};

template <typename T>
class SampleFramePack final : public BaseSampleFramePack {
 public:
  SampleFramePack(eKeyFrameType type, eKeyFrameSeniorType channel) : BaseSampleFramePack(type, channel) {}

  int32_t GetDataNum() const override { return static_cast<int32_t>(data.size()); }

  // Linear between the two frames around progress p (frame k sits at k / (N - 1));
  // zero outside 0..1 and for a pack without frames.
  T GetDataByProcess(float p) const {
    if (!(p >= 0.0f && p <= 1.0f) || data.empty()) return T(0);
    const int32_t n = GetDataNum() - 1;
    const float x = static_cast<float>(n) * p;
    const int32_t i = static_cast<int32_t>(x);  // x >= 0: truncation is floor
    if (n <= i) return data.back();
    const float f = x - static_cast<float>(i);
    return data[i] * (1.0f - f) + data[i + 1] * f;
  }

  std::vector<T> data;
};

struct AnimCurvesClip {
  std::map<eKeyFrameSeniorType, std::shared_ptr<BaseSampleFramePack>> packs;
  float fps = 0.0f;
  float duration = 0.0f;  // ms: frame count x 1000 / fps
  int32_t frameCount = 0;
  std::string name;

  // A pack of `frameCount` frames of `frameSize` bytes each, read from `file` at `offset`:
  // 4-7 bytes give floats, 8-11 vec2 and 12-15 vec3 (extra bytes of a frame are skipped).
  // Empty for any other size and for a range outside the file.
  static std::shared_ptr<BaseSampleFramePack> MakePack(eKeyFrameSeniorType channel, const std::vector<uint8_t>& file,
                                                       int offset, int frameSize, int frameCount);
  // Position in the current loop, 0 to 1; 0 for a clip without a positive, finite duration.
  float GetProcessByTime(double timeMs) const;
};

}  // namespace kelo
