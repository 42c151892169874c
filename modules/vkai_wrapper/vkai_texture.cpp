#include "modules/vkai_wrapper/vkai_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/gl_api.h"
#include "core/kelo_context.h"

VkAITexture::VkAITexture(std::string name, std::shared_ptr<unsigned char>& pixels, int width, int height,
                         int /*wrap*/, int /*mipmap*/, int /*floatFormat*/, int /*channels*/)
    : m_name(std::move(name)), m_pixels(pixels), m_width(width), m_height(height) {}

VkAITexture::~VkAITexture() {
  if (m_texture) KeloContext::g_gl_pending_discard_texture_obj.push_back(m_texture);
}

uint32_t VkAITexture::GetTexture(int /*frame*/, bool nearest) {
  if (m_texture || !glad_glGenTextures) return m_texture;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.get());
  glBindTexture(GL_TEXTURE_2D, 0);
  m_texture = tex;
  return m_texture;
}

void VkAITexture::Update(std::shared_ptr<unsigned char>& pixels) {
  m_pixels = pixels;
  if (!m_texture) return;
  glBindTexture(GL_TEXTURE_2D, m_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.get());
  glBindTexture(GL_TEXTURE_2D, 0);
}

namespace kelo::ai {

std::shared_ptr<unsigned char> MaskToGreyRGBA(const float* mask, size_t count) {
  std::shared_ptr<unsigned char> pixels(new unsigned char[std::max<size_t>(count, 1) * 4],
                                        std::default_delete<unsigned char[]>());
  unsigned char* out = pixels.get();
  for (size_t i = 0; i < count; ++i) {
    // NaN and values outside 0..1 are clamped rather than wrapped.
    const float v = std::isnan(mask[i]) ? 0.0f : std::clamp(mask[i] * 255.0f, 0.0f, 255.0f);
    std::memset(out + 4 * i, int(v), 4);
  }
  return pixels;
}

}  // namespace kelo::ai
