// The mapping that sprites and 2-D colliders share: entity-local reference-screen pixels
// (380 x 672 reference) to clip space, turned by the frame's quarter-turn rotation.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace kelo {

inline constexpr float kReferenceScreenWidth = 380.0f;
inline constexpr float kReferenceScreenHeight = 672.0f;

// (max(w, h) / 672 + min(w, h) / 380) / 2, so portrait and landscape give one scale.
float ScreenScaleFor(int width, int height) noexcept;

class ScreenMapping {
 public:
  ScreenMapping(const glm::mat4& world, int quarterTurns, float screenWidth, float screenHeight) noexcept;
  // `p` already multiplied by the sprite's or collider's scale.
  glm::vec2 map(glm::vec2 p) const noexcept {
    return {(a_ * p.x + b_ * p.y + tx_) / hw_, (c_ * p.x + d_ * p.y + ty_) / hh_};
  }
  float halfWidth() const noexcept { return hw_; }
  float halfHeight() const noexcept { return hh_; }

 private:
  float a_, b_, c_, d_, tx_, ty_, hw_, hh_;
};

}  // namespace kelo
