#include "modules/avt_components/scene/sprite_component.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_texture.h"
#include "core/gl/gl_texture_size.h"
#include "modules/avt_components/instance/float_tracks.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr int kRgba = 4;

// GL is touched only when the cached state differs from the wanted one.
void Push(const DepthStencilState& wanted) {
  GLBackend& backend = GLBackend::getInstance();
  if (backend.depthStencilState == wanted) return;
  backend.depthStencilState = wanted;
  backend.SetDepthStencilStateSlow();
}

// Depth off; the stencil compared with 4 by func, ops applied to both faces alike.
DepthStencilState StencilAgainstMask(CompareFunc func, uint8_t writeMask, Kelo::STENCIL_OP passOp) {
  DepthStencilState s;
  s.depthTestEnable = 0;
  s.depthWriteEnable = 0;
  s.stencilTestEnable = 1;
  s.stencilWriteMask = writeMask;
  s.stencilReadMask = 0xFF;
  s.front.stencilFailOp = Kelo::kKeep;
  s.front.depthFailOp = Kelo::kKeep;
  s.front.passOp = passOp;
  s.front.func = func;
  s.back = s.front;
  s.stencilRef = SpriteComponent::kMaskStencil;
  return s;
}

// Blending on for the first target (the default factors), colour writes on or off; the other
// targets keep the default entry.
BlendState AlphaBlend(bool writeColour) {
  BlendState s;
  RenderTargetBlend& t = s.targets[0];
  t.blendEnable = 1;
  t.writeRed = t.writeGreen = t.writeBlue = t.writeAlpha = writeColour ? 1 : 0;
  return s;
}

// updateTex uploads over the texture as it is, so only a texture of the same size and layout
// can take the new pixels.
bool Refillable(const GLTexture* texture, int width, int height) {
  return texture && texture->getWidth() == width && texture->getHeight() == height && texture->channels == kRgba &&
         texture->floatKind == 0;
}

}  // namespace

void PushBlendState(const BlendState& wanted) {
  GLBackend& backend = GLBackend::getInstance();
  if (backend.blendState == wanted) return;
  backend.blendState = wanted;
  backend.SetBlendStateSlow();
}

void SetSpriteCulling(bool on) {
  constexpr uint8_t kCullNone = 0, kCullBack = 2;
  GLBackend& backend = GLBackend::getInstance();
  const uint8_t mode = on ? kCullBack : kCullNone;
  if (backend.rasterState.cullMode == mode) return;
  backend.rasterState.cullMode = mode;
  backend.SetRasterStateSlow();
}

SpriteComponent::~SpriteComponent() = default;

void SpriteComponent::RenderThisMask(SceneParams* scene, SpriteRenderer* renderer, double timeStep) {
  const DepthStencilState before = GLBackend::getInstance().depthStencilState;
  Push(StencilAgainstMask(kGreater, 0xFF, Kelo::kReplace));
  PushBlendState(AlphaBlend(false));
  Render(scene, renderer, timeStep);
  PushBlendState(AlphaBlend(true));
  Push(before);
}

void SpriteComponent::ApplyStencil() { Push(StencilAgainstMask(kEqual, 0, Kelo::kKeep)); }

void SpriteComponent::SetParam(const std::string& key, const std::vector<float>& value) {
  std::vector<float>& slot = m_params[key];
  if (&slot != &value) slot = value;
}

std::vector<float> SpriteComponent::GetParam(const std::string& key, std::vector<float> defaultValue) {
  return LookupFromMap(m_params, key, std::move(defaultValue));
}

bool SpriteComponent::UpdateLiveTexFromPixels(const char* who, const std::string& textureName, const void* pixels,
                                              int width, int height) {
  const int64_t bytes = static_cast<int64_t>(width) * height * kRgba;
  if (!pixels || bytes > std::numeric_limits<int32_t>::max() || !kelo::TextureSizeFits(who, width, height)) {
    KLOGE(LOG_MODULE_AVT, "{}: refused pixels {} of {}x{}", who, pixels, width, height);
    return false;
  }
  const auto size = static_cast<size_t>(bytes);
  const bool refill = Refillable(m_live_tex.get(), width, height);
  // The layer's own buffer takes the copy while nothing but the layer and its texture (which
  // has uploaded it, or still waits to) holds it, so a host's feed frame by frame allocates
  // nothing once its size is settled.
  const long holders = m_live_pixels.use_count() - (m_live_tex && m_live_tex->pixels == m_live_pixels ? 1 : 0);
  if (!refill || holders != 1 || m_live_pixel_bytes != size) {
    m_live_pixels.reset(new uint8_t[size], std::default_delete<uint8_t[]>());
    m_live_pixel_bytes = size;
  }
  std::memcpy(m_live_pixels.get(), pixels, size);
  if (refill) {
    m_live_tex->updateTex(m_live_pixels);
    KLOGD(LOG_MODULE_AVT, "{}: update tex!", who);
    return true;
  }
  auto texture = std::make_shared<GLTexture>(textureName, m_live_pixels, width, height, 0, 0, 0, kRgba);
  texture->setLazy();
  SetLiveTex(std::move(texture));
  KLOGD(LOG_MODULE_AVT, "{}: create new tex!", who);
  return true;
}

}  // namespace Controller
