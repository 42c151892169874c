/*
 * Switches a 2D texture to nearest filtering for the life of an object, provided its level 0 has
 * exactly the expected size, and works out such a size from a matrix.
 */
#include "core/gl/gl_nearest_sampling.h"

namespace kelo {

NearestSampling::NearestSampling(uint32_t texture, int width, int height) : texture_(texture) {
  if (texture == 0 || width <= 0 || height <= 0) return;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  active_ = w == width && h == height;
  if (active_) {
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_));
}

NearestSampling::~NearestSampling() {
  if (!active_) return;
  // Read again, as another texture may have been bound since the constructor.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound_));
}

// Accepts only unscaled, unmoved quarter turns and mirrorings, compared exactly. For 1920 by 1080,
// m[1] = 1 and m[4] = -1 with m[0] and m[5] at 0 give {1080, 1920}. {0, 0} means no match, and
// NearestSampling does nothing for that size.
glm::ivec2 CentredSourceSize(const float* m, int w, int h) {
  auto unit = [](float v) { return v == 0.f || v == 1.f || v == -1.f; };
  if (!unit(m[0]) || !unit(m[1]) || !unit(m[4]) || !unit(m[5]) || m[12] != 0.f || m[13] != 0.f) return {0, 0};
  if (m[0] != 0.f && m[5] != 0.f && m[1] == 0.f && m[4] == 0.f) return {w, h};
  if (m[0] == 0.f && m[5] == 0.f && m[1] != 0.f && m[4] != 0.f) return {h, w};
  return {0, 0};
}

}  // namespace kelo
