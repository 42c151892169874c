// The flip-book of one draw call of a mesh package: a sheet of rows and columns of frames on one
// texture, or an animated texture whose own frames are played.
#pragma once

#include <cstdint>

#include <glm/vec4.hpp>

namespace Controller {

struct UVConfig {
  enum PlayType : int32_t { kSelfPlay = 0, kSelfPlayOnce = 1, kAnim = 3 };

  int32_t uv_anim_type = kSelfPlay;
  int32_t uv_anim_frame_num = 1;
  float uv_anim_fps_rate = 30.0f;  // a whole number of at least 1
  bool use_uv_sheet = true;        // false: an animated texture supplies the frames
  int32_t uv_anim_row = 1;
  int32_t uv_anim_column = 1;
  float row_scale = 1.0f;     // 1 / rows
  float column_scale = 1.0f;  // 1 / columns
  int32_t frame = 0;
  glm::vec4 uv_scale_offset{1.0f, 1.0f, 0.0f, 0.0f};  // scale x, y, then offset x, y
};

}  // namespace Controller
