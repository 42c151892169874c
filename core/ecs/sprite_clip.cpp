/*
 * Turns played time into a frame index, wrapping it at the clip's duration, and moves the clip to
 * a chosen frame.
 */
#include "core/ecs/sprite_clip.h"

#include <cmath>

#include "utils/log.h"

namespace kelo {

const SpriteFrame* SpriteClip::getFrame(float dt) {
  elapsed += dt;
  const uint32_t count = static_cast<uint32_t>(frames.size());
  if (count == 0) return nullptr;
  const double d = duration;
  int64_t index = 0;
  if (d > 0.0 && std::isfinite(d) && std::isfinite(elapsed)) {
    // With 4 frames over 400 ms, 950 ms leaves 150 and picks frame 1; -100 ms wraps forward to 300
    // and picks frame 3.
    const float r = static_cast<float>(elapsed - std::floor(elapsed / d) * d);
    const float f = std::floor((r / duration) * static_cast<float>(count));
    index = static_cast<int64_t>(f);
    if (index == -1) KLOGE(LOG_MODULE_JS, "SpriteClip::getFrame frameIndex is -1, elapsed:{}", elapsed);
  }
  // Float error at a period boundary can give -1 or the count itself.
  if (index < 0) index = 0;
  if (index >= count) index = count - 1;
  frameIndex = static_cast<uint32_t>(index);
  return &frames[frameIndex];
}

const SpriteFrame* SpriteClip::currentFrame() const {
  if (frames.empty()) return nullptr;
  // Clamped, since the frames can be replaced by a shorter list.
  return &frames[frameIndex < frames.size() ? frameIndex : frames.size() - 1];
}

bool SpriteClip::seek(uint32_t f) {
  const uint32_t count = static_cast<uint32_t>(frames.size());
  if (f >= count) return false;
  frameIndex = f;
  // The frame's start time: frame 1 of 4 over 400 ms gives 100.
  elapsed = static_cast<double>(static_cast<float>(f) / static_cast<float>(count) * duration);
  return true;
}

}  // namespace kelo
