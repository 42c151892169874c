// The keyframed animation of a light package (light.bin): one clip of per-frame tracks per light,
// plus at most one environment clip, and the playback state the light system advances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "modules/avt_components/bundles/animation_container.h"

namespace Controller {

// The clip whose intensity drives the environment light; matched exactly.
inline constexpr char VK_ENV_LIGHT_NAME[] = "VK_ENV";
// light.bin begins "LIGT" 00 00 00 01.
inline constexpr ContainerHeader LightCacheHeader = {'L', 'I', 'G', 'T', 0, 0, 0, 1, 0, 0, 0, 0};

// One animated light; every track holds one value per frame.
struct LightAnimationClip {
  std::string name;
  int32_t type = 0;               // a LightType value; 3 for the environment clip
  std::vector<glm::vec3> scale;   // of the light node, not used for lighting
  std::vector<glm::vec3> rotate;  // Euler angles, degrees
  std::vector<glm::vec3> translate;
  std::vector<glm::vec3> color;
  std::vector<float> intensity;   // environment clip: 100 times the environment intensity
  std::vector<float> inner_cone;  // degrees, spot clips only
  std::vector<float> outer_cone;
};

struct LightAnimation {
  int32_t frame_count = 0;
  float fps = 30.0f;
  bool loop = true;
  // Playback state.
  double time = 0.0;  // seconds
  int32_t frame = 0;
  float fraction = 0.0f;  // towards the next frame, 0 to below 1
  std::vector<LightAnimationClip> clips;
};

// Reads light.bin into `animation`: true when it now holds the file's animation (a file without
// lights included). The clips are emptied first. A file that is not a light container, or whose
// "Fps" is negative or "FrameNum" below 1, leaves the frame count, rate and playback state as they
// were; a track that does not hold "FrameNum" values, or lies outside the file, leaves no clips.
// Malformed JSON, and values of the wrong kind, raise the JSON library's error (or
// kelo::MeshFormatError for a number out of range), for the bundle's builder to catch.
bool Deserialize(const std::vector<uint8_t>& bytes, LightAnimation& animation);

}  // namespace Controller
