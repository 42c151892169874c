// The binary mesh format: a JSON header whose "ofs_" keys locate arrays in a little-endian
// blob, turned into a kelo::Mesh with repacked static and dynamic streams and morph targets.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mesh/mesh.h"

namespace kelo {

// Largest total of repacked stream and morph bytes one mesh may take.
constexpr uint64_t kMaxMeshBytes = uint64_t{1} << 30;

// Fills a mesh without draw calls from a header and its blob. The file is outside input:
// every offset, count and range is checked against the blob; a value that fails a check
// gives a logged error, false, and leaves `mesh` and `feature_pos` untouched.
// Every float of the UV and extra streams the header names must be finite and at most 1e18 in
// magnitude, and no two blocks it names for its draw calls may share bytes.
bool ReadMeshBin(const std::vector<uint8_t>& blob, const nlohmann::json& header, Mesh& mesh,
                 std::vector<float>& feature_pos);
// The same reading for a caller that reports the refusal itself: kelo::MeshFormatError or the
// JSON library's error says what is wrong, and nothing is filled.
void ReadMeshBinOrThrow(const std::vector<uint8_t>& blob, const nlohmann::json& header, Mesh& mesh,
                        std::vector<float>& feature_pos);

}  // namespace kelo
