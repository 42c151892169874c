// Nearest filtering for draws whose every fetch lands on a texel centre, where it reads the
// bytes linear filtering would, from one texel in place of four.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "core/gl/gl_api.h"

namespace kelo {

// Nearest filtering on texture for one draw, its own filters given back afterwards; a texture
// of another size than the fetches assume keeps its filters.
class NearestSampling {
 public:
  NearestSampling(uint32_t texture, int width, int height);
  ~NearestSampling();
  NearestSampling(const NearestSampling&) = delete;
  NearestSampling& operator=(const NearestSampling&) = delete;

 private:
  uint32_t texture_;
  GLint bound_ = 0, min_ = GL_LINEAR, mag_ = GL_LINEAR;
  bool active_ = false;
};

// The texture size at which a quarter-turn or flip matrix m (column-major 4x4, acting on
// coordinates about the centre) maps the pixel centres of a w x h output onto texel centres;
// 0 x 0 for any other matrix.
glm::ivec2 CentredSourceSize(const float* m, int w, int h);
inline glm::ivec2 CentredSourceSize(const std::vector<float>& m, int w, int h) {
  return m.size() == 16 ? CentredSourceSize(m.data(), w, h) : glm::ivec2(0, 0);
}

}  // namespace kelo
