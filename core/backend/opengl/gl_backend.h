// Process-wide cache of fixed-function GL state in three packed records. Callers build the record
// they want from the defaults, compare it with the cached one and, when it differs, copy it in
// and call that record's setter. The setters remember what they last sent and send GL only the
// calls whose values changed, so whatever changes GL behind the cache must call Invalidate.
#pragma once

#include <cstdint>

enum CompareFunc : uint8_t { kNever, kLess, kEqual, kLessEqual, kGreater, kNotEqual, kGreaterEqual, kAlways };

namespace Kelo {

enum BlendFunction : uint8_t {
  kZero,
  kOne,
  kSrcColor,
  kOneMinusSrcColor,
  kDstColor,
  kOneMinusDstColor,
  kSrcAlpha,
  kOneMinusSrcAlpha,
  kDstAlpha,
  kOneMinusDstAlpha,
  kSrcAlphaSaturate,
  kConstantColor,
};

enum BlendEquation : uint8_t { kAdd, kSubtract, kReverseSubtract, kMin, kMax };

enum STENCIL_OP : uint8_t { kKeep, kZeroOp, kReplace, kIncr, kDecr, kInvert, kIncrWrap, kDecrWrap };

enum ClearBufferMask : uint32_t { kClearColor = 1, kClearDepth = 256, kClearStencil = 512 };

}  // namespace Kelo

struct StencilFace {
  uint32_t stencilFailOp : 3 = Kelo::kKeep;
  uint32_t depthFailOp : 3 = Kelo::kKeep;
  uint32_t passOp : 3 = Kelo::kKeep;
  uint32_t func : 5 = kAlways;
  bool operator==(const StencilFace&) const = default;
};

struct DepthStencilState {
  uint32_t depthTestEnable : 1 = 1;
  uint32_t depthWriteEnable : 1 = 1;
  uint32_t stencilTestEnable : 1 = 0;
  uint32_t depthFunc : 5 = kLessEqual;
  uint32_t stencilWriteMask : 8 = 255;
  uint32_t stencilReadMask : 8 = 255;
  StencilFace front;
  StencilFace back;  // kept, not applied: both faces use the front's values
  uint32_t stencilRef : 8 = 0;
  bool operator==(const DepthStencilState&) const = default;
};

struct RasterState {
  uint8_t fillMode = 1;  // 1 solid, 0 lines, other values leave GL as it is
  uint8_t cullMode = 2;  // 2 back, 1 front, 0 none, other values leave GL as it is
  uint8_t frontFace = 1;  // not applied: culling always takes counter-clockwise as front
  bool operator==(const RasterState&) const = default;
};

struct RenderTargetBlend {
  uint32_t blendEnable : 1 = 0;
  uint32_t flag : 1 = 0;
  uint32_t colorOp : 3 = Kelo::kAdd;
  uint32_t alphaOp : 3 = Kelo::kAdd;
  uint32_t srcColor : 4 = Kelo::kSrcAlpha;
  uint32_t dstColor : 4 = Kelo::kOneMinusSrcAlpha;
  uint32_t srcAlpha : 4 = Kelo::kOne;
  uint32_t dstAlpha : 4 = Kelo::kOneMinusSrcAlpha;
  uint32_t extra : 4 = 4;
  uint32_t writeRed : 1 = 1;
  uint32_t writeGreen : 1 = 1;
  uint32_t writeBlue : 1 = 1;
  uint32_t writeAlpha : 1 = 1;
  bool operator==(const RenderTargetBlend&) const = default;
};

struct BlendState {
  uint32_t flag0 : 1 = 0;  // not applied; callers clear both when they install a state
  uint32_t flag1 : 1 = 0;
  RenderTargetBlend targets[8];  // only the first is applied
  bool operator==(const BlendState&) const = default;
};

uint32_t getCompareFunction(CompareFunc f);
uint32_t getBlendFunction(Kelo::BlendFunction f);
uint32_t getBlendEquation(Kelo::BlendEquation e);
uint32_t getStencilOperation(Kelo::STENCIL_OP op);

class GLBackend {
 public:
  static GLBackend& getInstance();

  // Brings GL in line with the whole cache: after Invalidate every call, otherwise only what the
  // records changed since they were last sent.
  void InitState();
  void SetRasterStateSlow();
  void SetDepthStencilStateSlow();
  void SetBlendStateSlow();
  void ClearTarget(Kelo::ClearBufferMask mask, float red, float green, float blue, float alpha, float depth,
                   int32_t stencil);
  void SetBlendColor(float red, float green, float blue, float alpha);
  // GL state was changed behind the cache (the host, the library's default state, an item's
  // script, a new context): the next push of each record sends all of it.
  void Invalidate();

  RasterState rasterState;
  DepthStencilState depthStencilState;
  BlendState blendState;

 private:
  GLBackend() = default;
};

// Copies the wanted group into the cache and pushes it to GL, only when the two differ.
template <class Group>
void PushIfChanged(Group& cached, const Group& wanted, void (GLBackend::*apply)()) {
  if (cached == wanted) return;
  cached = wanted;
  (GLBackend::getInstance().*apply)();
}
