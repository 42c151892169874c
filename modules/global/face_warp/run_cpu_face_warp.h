// The input image pass's one call into the CPU face warp: fill a FaceWarp record from an
// item's CPU-warp parameter map and run the programme of the chosen type on the warp grid.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "modules/global/face_warp/face_warp.h"

namespace kelo {

// A warp uniform map of float lists; each value is the first float of its list, "dims" and
// "xy_a" take the first two.
using CpuWarpParams = std::map<std::string, std::vector<float>>;

// floor(value + 0.5) of a "face_warp_type" value; a value that is not a number selects no
// programme.
int CpuFaceWarpType(float face_warp_type);

// Runs programme `type` on `grid` ((n+1)² points of the grid layout, moved in place) for the
// face whose `landmark_count` landmarks are the x, y pairs at `landmarks`, in pixels of a
// width × height image:
//   -1 type 4 (n passed on), -5 type 3, 0 / 1 / 2 types 0 to 2; any other type runs nothing.
// The image border keeps its grid positions. Returns true when a programme ran. A missing
// parameter, a list too short for its field, a non-finite value, too few landmarks or a bad
// grid or image size logs an error and leaves the grid unchanged.
bool RunCpuFaceWarp(WarpGrid& grid, int n, const float* landmarks, int landmark_count, int type,
                    const CpuWarpParams& params, int width, int height);

}  // namespace kelo
