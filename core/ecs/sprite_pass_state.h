// The GL state a sprite pass may change, captured before it and written back after it: the
// depth-test, blend and cull enables, front face, framebuffer, array, element and uniform
// buffer and vertex-array bindings, blend factors and depth function. The same list as the
// frame's GLAutoStatus; the vertex attribute arrays are left disabled.
#pragma once

#include <cstdint>

namespace kelo {

class SpritePassState {
 public:
  SpritePassState();
  ~SpritePassState();
  SpritePassState(const SpritePassState&) = delete;
  SpritePassState& operator=(const SpritePassState&) = delete;

 private:
  uint8_t depthTest_ = 0, blend_ = 0, cullFace_ = 0;
  int32_t frontFace_ = 0, framebuffer_ = 0, arrayBuffer_ = 0, elementBuffer_ = 0, uniformBuffer_ = 0,
          vertexArray_ = 0;
  int32_t blendSrcRgb_ = 0, blendSrcAlpha_ = 0, blendDstRgb_ = 0, blendDstAlpha_ = 0, depthFunc_ = 0;
  int32_t attribCount_ = 0;
  uint32_t attribEnabled_ = 0;  // one bit per attribute array, the first 32
};

}  // namespace kelo
