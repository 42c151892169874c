/*
 * Splits an input at its first zero byte into a JSON header and a binary blob, then feeds the pair
 * to two readers. A mesh that the first accepts goes on through topology reading, primitive
 * merging and blendshape evaluation; the bulk blendshape loader gets the same bytes either way.
 */
#include "mesh_fuzz_entry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/mesh/blendshape_eval.h"
#include "core/mesh/bs_bulk_data.h"
#include "core/mesh/mesh_bin_reader.h"
#include "core/mesh/vertex_topology.h"
#include "utils/log.h"

void MeshFuzzQuietLogs() { kelo::Log::Instance()->SetLogLevel(6); }

int MeshFuzzOne(const uint8_t* data, size_t size) {
  const uint8_t* split = std::find(data, data + size, uint8_t{0});
  const std::string header_text(reinterpret_cast<const char*>(data), static_cast<size_t>(split - data));
  // Without a zero byte the whole input is header and the blob is empty.
  const std::vector<uint8_t> blob(split == data + size ? split : split + 1, data + size);
  const std::vector<float> weights = {1.0f, -0.5f, 0.25f, 2.0f};

  // With exceptions off, a malformed header comes back as a discarded value, which is tested
  // before the reader sees it.
  const nlohmann::json header = nlohmann::json::parse(header_text, nullptr, false);
  kelo::Mesh mesh;
  std::vector<float> features;
  if (!header.is_discarded() && kelo::ReadMeshBin(blob, header, mesh, features)) {
    const std::string maps(blob.begin(), blob.end());
    kelo::ReadMeshBinVertexTopologyBinary(mesh, header, maps);
    kelo::ReadMeshBinVertexTopology(mesh, header, maps);
    kelo::Mesh combined;
    std::vector<const kelo::MeshPrimitive*> all;
    for (const auto& p : mesh.primitives) all.push_back(&p);
    // Merges all primitives into one called "all", then appends each singly.
    combined.PushPrimitive(mesh, "all", all);
    for (const auto& p : mesh.primitives) combined.PushPrimitive(mesh, p);
    combined.UpdateCombineNormalInfo();
    for (int mode : {0, 1, 2, -1}) {
      kelo::ComputeBlendShapeNew(&mesh, weights, 4, mode, {});
      kelo::ComputeBlendShapeNew(&combined, weights, 4, mode, {{"all", {0, 1, 2}}});
    }
  }
  kelo::CBSBulkData bulk;
  nlohmann::json loaded;
  if (kelo::LoadBlendshapeFromBytes(blob, header_text, bulk, features, loaded))
    for (int mode : {0, 1, 2, -1}) kelo::ComputeBlendshapeGeometry(&bulk, &loaded, weights, 4, mode);
  return 0;
}
