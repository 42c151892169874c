// Vertex topology of a mesh: its vertex groups from the header and, per draw call, the map
// from each vertex to the shared vertex it was split from (text or binary records).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/mesh/mesh.h"

namespace kelo {

// Both readers do nothing for an empty vertex map; they return false (logged) when the
// header holds values of the wrong kind. Records naming no draw call are skipped, and the
// binary reader stops at the first record that runs past the end of its data.
bool ReadMeshBinVertexTopology(Mesh& mesh, const nlohmann::json& header, const std::string& text);
bool ReadMeshBinVertexTopologyBinary(Mesh& mesh, const nlohmann::json& header, const std::string& data);

}  // namespace kelo
