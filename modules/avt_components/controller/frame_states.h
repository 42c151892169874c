// The fixed-function records of the avatar frame, pushed through the GL layer's state cache so
// a record already in force costs no GL call.
#pragma once

#include <cstdint>

#include "core/backend/opengl/gl_backend.h"

namespace Controller::frame_states {

// The stencil value the opaque and transparent avatar draws leave behind.
inline constexpr uint8_t kAvatarStencil = 16;

inline void Apply(const DepthStencilState& s) {
  PushIfChanged(GLBackend::getInstance().depthStencilState, s, &GLBackend::SetDepthStencilStateSlow);
}
inline void Apply(const BlendState& s) {
  PushIfChanged(GLBackend::getInstance().blendState, s, &GLBackend::SetBlendStateSlow);
}
inline void Apply(const RasterState& s) {
  PushIfChanged(GLBackend::getInstance().rasterState, s, &GLBackend::SetRasterStateSlow);
}

inline DepthStencilState DepthState(bool test, bool write, bool stencil, CompareFunc stencil_func, uint8_t ref,
                                    uint8_t write_mask) {
  DepthStencilState s;
  s.depthTestEnable = test;
  s.depthWriteEnable = write;
  s.depthFunc = kLessEqual;
  s.stencilTestEnable = stencil;
  s.stencilReadMask = 0xFF;
  s.stencilWriteMask = write_mask;
  s.front.func = stencil_func;
  s.back = s.front;
  s.stencilRef = ref;
  return s;
}

// Depth tested and written; the stencil test on but passing everywhere, writing nothing new.
inline DepthStencilState SceneDepth() { return DepthState(true, true, true, kAlways, 0, 0xFF); }
// Only where the avatar did not mark the stencil.
inline DepthStencilState BehindAvatar() { return DepthState(false, false, true, kNotEqual, kAvatarStencil, 0); }
inline DepthStencilState Overlay() { return DepthState(false, false, false, kAlways, kAvatarStencil, 0); }
inline DepthStencilState ShadowDepth() { return DepthState(true, true, false, kAlways, 0, 0xFF); }
inline DepthStencilState BlurDepth() { return DepthState(false, true, false, kAlways, 0, 0xFF); }

inline BlendState OpaqueBlend() { return BlendState{}; }
inline BlendState GreenOnly() {
  BlendState s;
  s.targets[0].writeRed = s.targets[0].writeBlue = s.targets[0].writeAlpha = 0;
  return s;
}
// Source over: colour by source alpha, alpha added under the source.
inline BlendState AlphaBlend() {
  BlendState s;
  s.targets[0].blendEnable = 1;
  return s;
}
inline RasterState DefaultRaster() { return RasterState{}; }

}  // namespace Controller::frame_states
