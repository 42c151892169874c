// One track of a clip: its keyframe data and the frames sampling and blending work on (rest
// values, current values, additive reference). A fake unit stands in, inside one clip, for a
// track that only another clip animates: it has no keyframes and starts at the rest values.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "animator/animation_math/frames_data.h"

namespace animator {

class FrameUnit {
 public:
  FrameUnit() = default;
  // The copy another clip receives: the origin frame is shared, the current frame is a new frame
  // holding the origin values; a real copy also shares the keyframes and the reference. A source
  // whose current frame is missing or of no known type is logged, and the copy has no current
  // frame (callers do not insert such a copy).
  FrameUnit(FrameUnit const& source, bool fake);

  // {"isFake", "frameData", "referenceFrame", "originFrame", "currentFrame"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level);
  nlohmann::json PrintSelf(DetailLevel level);

  std::shared_ptr<FramesDataBase> frameData;
  std::shared_ptr<FrameBase> referenceFrame;
  std::shared_ptr<FrameBase> originFrame;
  std::shared_ptr<FrameBase> currentFrame;
  bool isFake = false;
};

}  // namespace animator
