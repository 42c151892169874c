// A sprite's frame animation: frames in playing order, looped at a fixed rate.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kelo {

struct SpriteFrame {
  std::array<float, 4> quad{};     // x0, y0, x1, y1 relative to the entity, reference pixels
  std::array<float, 4> texRect{};  // s0, t0, s1, t1
  uint16_t textureIndex = 0;       // into the texture list of the entity's item
};

struct SpriteClip {
  std::vector<SpriteFrame> frames;
  float fps = 0.0f;
  float duration = 0.0f;  // ms per pass: frame count x 1000 / fps
  double elapsed = 0.0;   // ms played, wrapped when the frame is computed
  uint32_t frameIndex = 0;
  bool playing = true;

  // Advances by dt ms and returns the frame now showing; null for a clip without frames.
  const SpriteFrame* getFrame(float dt);
  // The frame now showing; null for a clip without frames.
  const SpriteFrame* currentFrame() const;
  // Moves to frame f (below the frame count) with the matching time; false changes nothing.
  bool seek(uint32_t f);
};

}  // namespace kelo
