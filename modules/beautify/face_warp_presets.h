// The face-shape warp snippet of one face: which preset shader the "face_shape" parameter picks,
// and the uniforms it gets from the parameters and the face's landmarks. Apart from GL and the
// chain, so its arithmetic is checked on its own.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/beautify/beautification_controller.h"

namespace kelo::facewarp {

using FloatUniformMap = std::map<std::string, std::vector<float>>;

// The shader key, entry function and filter id of a queued snippet.
struct FaceShapeSnippet {
  const char* shader_key = nullptr;
  const char* entry = nullptr;
  const char* id = nullptr;
};

// The fade-in factor of face in frame counter (the table keeps each face's last frame and run).
float FadeFactor(std::unordered_map<int, std::pair<int, int>>& table, int face, int counter, float change_frames);

// The snippet and its uniforms for landmarks (at least 75 points) on a width x height frame with
// fade F; false when the preset queues nothing or the face cannot be measured (no frame sides).
bool FaceShapeUniforms(const BeautificationController::BeautificationParam& p, const std::vector<float>& landmarks,
                       int width, int height, float fade, FaceShapeSnippet& snippet, FloatUniformMap& out);

}  // namespace kelo::facewarp
