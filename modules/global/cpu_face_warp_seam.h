// The CPU face-warp programmes' entry as the warp grid calls it (built in
// modules/global/face_warp/run_cpu_face_warp.h): fills the warp record from the item's CPU-warp
// map and runs programme `type` on the (n+1)^2-point grid from landmark_count x, y landmarks
// in pixels of a width x height image; true when a programme ran.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kelo {

bool RunCpuFaceWarp(std::vector<glm::vec2>& grid, int n, const float* landmarks, int landmark_count, int type,
                    const std::map<std::string, std::vector<float>>& params, int width, int height);

}  // namespace kelo
