// CPU blendshape evaluation: weighted 16-bit deltas added to a copy of the rest pose in fixed
// point, and optionally the normals of the changed draw calls recomputed.
//
// Normal mode: 0 none; 1 area-weighted, written back per draw call; 2 and above angle-weighted,
// then the shared-normal groups equalised; below 0 angle-weighted without groups.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tsl/robin_map.h>

#include "core/mesh/bs_bulk_data.h"
#include "core/mesh/mesh.h"

namespace kelo {

using BlendshapeExclusionMap = tsl::robin_map<std::string, std::vector<int>>;

// The CPU half of ComputeBlendshapeGeometry: fills the bulk data's dyn_work. False (logged)
// when the header's draw calls do not fit the bulk data.
bool EvaluateBlendshapeGeometry(CBSBulkData& data, const nlohmann::json& header, const std::vector<float>& weights,
                                int count, int mode);

// Evaluates every dynamic draw call of a package and uploads the result into its dynamic
// buffer. False when the bulk data or header is null or the header does not fit the data.
bool ComputeBlendshapeGeometry(CBSBulkData* data, nlohmann::json* header, const std::vector<float>& weights,
                               int count, int mode);

// Evaluates every dynamic primitive of a mesh into dyn_work and marks it dirty for upload.
bool ComputeBlendShapeNew(Mesh* mesh, const std::vector<float>& weights, int count, int mode,
                          const BlendshapeExclusionMap& exclude);

}  // namespace kelo
