// How the warp grid reaches the CPU face-warp programmes (modules/global/face_warp/): the values
// read from the item's CPU-warp map and one call that moves the 65 x 65 grid of texture
// coordinates from the face's landmarks for a programme type.
#pragma once

#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace kelo {

struct FaceWarpInputs {
  int type = 0;  // 0, 1, 2, -5 or -1
  glm::vec2 image_size{0.0f};
  bool has_dims = false;
  glm::vec2 dims{0.0f};
  bool has_xy_a = false;
  glm::vec2 xy_a{0.0f};
  // Scalar record fields by their value names, in reading order; unnamed fields keep defaults.
  std::vector<std::pair<const char*, float>> values;
};

// Moves grid (65 x 65 points, index i * 65 + j) from landmarks (x, y pairs in pixels).
using FaceWarpProgramme = bool (*)(const FaceWarpInputs& inputs, const std::vector<float>& landmarks,
                                   std::vector<glm::vec2>& grid);

// Installed by the CPU face-warp module; without one no programme runs and the grid stays plain.
void SetFaceWarpProgramme(FaceWarpProgramme programme);
FaceWarpProgramme GetFaceWarpProgramme();

}  // namespace kelo
