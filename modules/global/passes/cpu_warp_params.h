// The CPU-warp parameter map of the warp grid: which of the accumulated warp maps asks for the
// CPU face warp, and the programme type it names.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kelo {

using FloatUniformMap = std::map<std::string, std::vector<float>>;

// First value of "is_cpu_warp", or 0 when the map has none.
float CpuWarpFlag(const FloatUniformMap& map);

// The first map whose "is_cpu_warp" is above 0.5, the rule ApplyWarpFilterUniforms keeps too (a
// map at exactly 0.5 is warped on the GPU only); null when none is.
const FloatUniformMap* FindCpuWarpMap(const std::vector<FloatUniformMap>& maps);

// floor(first "face_warp_type" + 0.5); false when the map has no usable value.
bool CpuWarpType(const FloatUniformMap& map, int& type);

}  // namespace kelo
