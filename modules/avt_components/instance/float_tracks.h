// Float lists by name with a default, looping per-frame key tracks and linear blends: what the
// scene lights and sprite parameters look up every frame.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Controller {

// The stored list, topped up from `fallback` where it is shorter; `fallback` when the key is absent.
std::vector<float> LookupFromMap(std::map<std::string, std::vector<float>>& table, std::string key,
                                 std::vector<float> fallback);
std::vector<float> LookupFromMap(std::unordered_map<std::string, std::vector<float>>& table, std::string key,
                                 std::vector<float> fallback);

// (1 - weight) * track[frame] + weight * track[frame + 1], the track looping (a negative frame
// counts back from the end); `fallback` for an empty track.
glm::vec3 LinearFilterSample(const std::vector<glm::vec3>& track, int frame, float weight, glm::vec3 fallback);
float LinearFilterSample(const std::vector<float>& track, int frame, float weight, float fallback);

// (1 - t) * a + t * b, t not clamped.
float MixFloat(float a, float b, float t);
glm::vec3 MixVec3(glm::vec3 a, glm::vec3 b, float t);
glm::vec4 MixVec4(glm::vec4 a, glm::vec4 b, float t);

}  // namespace Controller
