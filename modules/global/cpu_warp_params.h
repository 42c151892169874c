// The CPU-warp parameter map of the warp grid: which of the accumulated warp maps asks for the
// CPU face warp, and the programme inputs read from it by type.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "modules/global/face_warp_programme.h"

namespace kelo {

using FloatUniformMap = std::map<std::string, std::vector<float>>;

// First value of "is_cpu_warp", or 0 when the map has none.
float CpuWarpFlag(const FloatUniformMap& map);

// The first map whose "is_cpu_warp" starts at 0.5 or more; null when none does.
const FloatUniformMap* FindCpuWarpMap(const std::vector<FloatUniformMap>& maps);

// floor(first "face_warp_type" + 0.5), or false when the map has no such value.
bool CpuWarpType(const FloatUniformMap& map, int& type);

// Fills out for the map's programme type. False when the type runs no programme or a value the
// type needs is missing or too short (logged; the grid then stays plain).
bool ReadFaceWarpInputs(const FloatUniformMap& map, float width, float height, FaceWarpInputs& out);

// Landmark floats a programme type reads: 65 points for types 0 to 3, 75 for type 4.
size_t LandmarkFloatsNeeded(int type);

}  // namespace kelo
