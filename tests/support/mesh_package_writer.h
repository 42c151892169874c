// Writes mesh/blendshape packages (JSON header plus little-endian blob) for tests and fuzz
// seeds. Vertex, index and delta contents are deterministic functions of their position.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelo::test {

struct PkgStream {
  PkgStream(std::string name = {}, int channels = 4, std::vector<float> values = {})
      : name(std::move(name)), channels(channels), values(std::move(values)) {}

  std::string name;
  int channels = 4;
  // Explicit contents, `channels` floats a vertex; empty takes the position-based values.
  std::vector<float> values;
};

// One delta triple: `values` 16-bit deltas starting at value `value_offset` (0..5) of `vertex`.
struct PkgBlock {
  int vertex = 0;
  int value_offset = 0;
  int values = 6;
};

struct PkgDrawCall {
  std::string name = "dc";
  int vert_count = 4;
  bool dynamic = true;
  bool ebo32 = false;
  bool write_vert_count = true;
  std::vector<PkgStream> streams;
  std::vector<uint32_t> indices;  // three per triangle, relative to the draw call
  // Explicit vertex contents, each list one entry per vertex (then vert_count is their number);
  // empty lists take the position-based values below. Positions and normals lie in [-1, 1] and
  // are stored as normalised 16-bit values, the positions before "scales".
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 2>> uvs;
  std::array<float, 3> scales{1.0f, 1.0f, 1.0f};
  std::vector<std::vector<PkgBlock>> targets;  // per blendshape
  nlohmann::json extra = nlohmann::json::object();  // more keys of the draw-call entry
};

struct PackageSpec {
  std::vector<PkgDrawCall> drawcalls;
  int blendshape_cnt = 0;
  std::vector<float> feature_pos;
  std::optional<int> version;
};

struct Package {
  nlohmann::json header;
  std::vector<uint8_t> blob;
  std::string HeaderText() const { return header.dump(); }
};

PackageSpec MakeSpec(std::vector<PkgDrawCall> drawcalls, int blendshapes = 0);
Package WritePackage(const PackageSpec& spec);

// Contents the writer puts in the blob.
int16_t PkgPosition(int drawcall, int vertex, int component);
int16_t PkgNormal(int drawcall, int vertex, int component);
int16_t PkgDelta(int target, int block, int value);

// A grid of w x h vertices, two triangles per cell.
std::vector<uint32_t> GridIndices(int w, int h);

// A flat quad at height y over [-half, half] in x and z, facing up, u along x and v along z.
PkgDrawCall FloorQuad(const std::string& name, float half, float y);
// An axis-aligned box of six outward faces (24 vertices), each face's UVs over the whole [0, 1].
PkgDrawCall BoxMesh(const std::string& name, std::array<float, 3> min, std::array<float, 3> max);

// A typical head: two dynamic draw calls with targets and one static draw call with streams.
PackageSpec HeadSpec(int blendshapes = 3);

}  // namespace kelo::test
