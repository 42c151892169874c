// Keyframe tracks: the stored animation of one value type for the consecutive units
// [startIndex, endIndex] (bones, blendshape weights, camera values) over frameNum keyframes,
// sampled into frames at one keyframe or between two. Unit u of the track is element
// startIndex + u of the frames it writes; mask flags are read by that element index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animator/animation_math/frame.h"

namespace animator {

class FramesDataBase : public Base {
 public:
  // {"Base", "type", "name", "frameNum", "startIndex", "endIndex", "unitNum", "internalLerp"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Writes keyframe `index` into the selected units of a frame of the same value type (another
  // type: nothing happens). The frame's range must cover the track's.
  virtual void GetData(FrameBase* frame, int index, Mask const& mask, int maskValue) = 0;
  // Writes the blend of keyframes index0 and index1 by t (the nearer one without internalLerp).
  virtual void GetDataLerp(FrameBase* frame, int index0, int index1, float t, Mask const& mask, int maskValue) = 0;

  // Whether two distinct tracks agree on keyframes and range; otherwise prints
  // "ERROR!!!FramesData Check Failed" on standard output.
  bool Check(FramesDataBase const* other) const;

  FrameType type = FrameType::Unknown;
  std::string name;
  int32_t frameNum = 0;
  int32_t startIndex = 0;
  int32_t endIndex = 0;
  int32_t unitNum = 0;  // values per keyframe
  bool internalLerp = false;

 protected:
  FramesDataBase(FrameType frameType, std::string trackName, bool lerp)
      : type(frameType), name(std::move(trackName)), internalLerp(lerp) {}
  // Takes the counts when they describe a track of at most `available` values; otherwise logs,
  // and the track stays empty (no keyframes).
  bool Accept(int frames, int start, int end, int64_t available);
};

template <FrameValue T>
class FramesData : public FramesDataBase {
 public:
  // frameNum x unitNum values, keyframe-major, each as its run of floats (a quaternion x, y, z,
  // w; a matrix column by column), from an array of `length` floats that starts at the track's
  // first unit.
  FramesData(const float* data, int length, int frameNum, int start, int end, std::string name, bool internalLerp);
  // The same from values, keyframe-major.
  FramesData(std::vector<T> const& data, int frameNum, int start, int end, std::string name, bool internalLerp);

  // {"FramesDataBase", "animData size"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  void GetData(FrameBase* frame, int index, Mask const& mask, int maskValue) override;
  void GetDataLerp(FrameBase* frame, int index0, int index1, float t, Mask const& mask, int maskValue) override;

  void GetData(Frame<T>* frame, int index, Mask const& mask, int maskValue);
  // Without internalLerp: index0 up to t = 0.5, index1 above. With it: index0 below t = 0.0001 or
  // when both indices are one, index1 above t = 0.9999, the blend between.
  void GetDataLerp(Frame<T>* frame, int index0, int index1, float t, Mask const& mask, int maskValue);

  // Value u of keyframe k is element k x unitNum + u.
  std::vector<T> animData;

 private:
  bool Covers(const Frame<T>* frame) const;
};

extern template class FramesData<float>;
extern template class FramesData<glm::vec2>;
extern template class FramesData<glm::vec3>;
extern template class FramesData<glm::vec4>;
extern template class FramesData<glm::quat>;
extern template class FramesData<glm::mat4>;

}  // namespace animator
