// One procedural shape layer of a background, as its bundle's "materials.json" describes it:
// the shape, its start and end geometry, colour and alpha, texture sampling switches and its
// period. The background-animation shader interpolates between the start and end values; the
// layer only carries them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class GLTexture;

namespace Controller {

struct BackgroundAnimationLayer {
  enum Shape : int32_t {
    kNone = -1,  // no shape the reader knows: the layer is not drawn
    kCircle = 0,
    kBox = 1,
    kTriangle = 2,
    kCircleWire = 3,
    kTriangleWire = 4,
  };
  struct Corner {
    glm::vec2 start{0.0f};
    glm::vec2 end{0.0f};
  };

  Shape shape = kNone;
  float anim_time = 0.00001f;
  bool has_tex_lookup = false;
  bool use_lookup_alpha = false;
  bool has_tex_col = false;
  bool use_process_sample = false;
  bool use_binary_animation = false;
  float start_process = 0.0f;
  int32_t blend_func = 0;  // 0 alpha blending, 1 additive
  float col_alpha = 1.0f;
  bool use_symmetry = false;
  bool use_straght_sample = false;
  float uv_sample_theta = 0.0f;
  std::vector<Corner> vertices;  // the three corners of the triangle shapes
  glm::vec2 center_start{0.0f}, center_end{0.0f};
  float radius_start = 0.0f, radius_end = 0.0f;
  glm::vec2 box_len_start{0.0f}, box_len_end{0.0f};
  float theta_start = 0.0f, theta_end = 0.0f;
  glm::vec2 wire_delta_start{0.0f}, wire_delta_end{0.0f};
  float radian_start = 0.0f, radian_end = 0.0f;
  float alpha_start = 1.0f, alpha_end = 1.0f;
  glm::vec3 col_start{1.0f}, col_end{1.0f};
  glm::vec2 uv_delta_start{0.0f}, uv_delta_end{0.0f};
  glm::vec2 scale_start{1.0f}, scale_end{1.0f};
  // Shared with the component's texture cache; null when the layer names none or it failed.
  std::shared_ptr<GLTexture> tex_lookup;
  std::shared_ptr<GLTexture> tex_col;
};

}  // namespace Controller
