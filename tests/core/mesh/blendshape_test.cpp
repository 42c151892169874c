/*
 * Checks the loading of blendshape packages and the two evaluators that turn weights into vertex
 * positions and normals. Most tests build a package in memory, sometimes overwrite a few stored
 * values, load it as bulk data, as a mesh or as both, run the matching evaluator and look at the
 * work array. Both results come from the same bytes, so they can be compared value by value. Their
 * layouts differ, six values per vertex in one and eight in the other, and the two accessors hide
 * that. The bulk data also takes part in the queueing of GL buffer names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/gl/context_seam.h"
#include "core/kelo_context.h"
#include "core/mesh/blendshape_eval.h"
#include "core/mesh/bs_bulk_data.h"
#include "core/mesh/mesh_bin_reader.h"
#include "core/mesh/vertex_topology.h"
#include "tests/support/mesh_package_writer.h"

namespace kelo {
namespace {

using test::MakeSpec;
using test::PkgDrawCall;

// One loaded package. The header travels with the data because the evaluator takes both.
struct Pkg {
  std::shared_ptr<CBSBulkData> data = std::make_shared<CBSBulkData>();
  nlohmann::json header;
  std::vector<float> features;
  bool ok = false;
};

// Reports a refusal through ok instead of failing, so tests can load broken packages on purpose.
Pkg LoadPackage(const test::Package& p) {
  Pkg out;
  out.ok = LoadBlendshapeFromBytes(p.blob, p.HeaderText(), *out.data, out.features, out.header);
  return out;
}

// Uses EXPECT, since a fatal ASSERT can't be used in a function that returns a value. The feature
// positions are dropped.
Mesh LoadMesh(const test::Package& p) {
  Mesh m;
  std::vector<float> f;
  EXPECT_TRUE(ReadMeshBin(p.blob, p.header, m, f));
  return m;
}

// Overwrites one stored element. The region's header entry starts with its byte offset, and index
// counts elements of T, so index 13 of int16_t lies 26 bytes into the region. The index isn't
// checked, so callers must stay inside the region. T must be the stored type; that is why callers
// name it.
template <class T>
void Poke(test::Package& p, const char* region, size_t index, T value) {
  std::memcpy(p.blob.data() + p.header[region][0].get<size_t>() + index * sizeof(T), &value, sizeof(T));
}

// Sets the three position values and then the three normal values of a vertex. v counts within a
// draw call, so the draw call's first vertex is added.
void SetVertex(test::Package& p, int first_vertex_of_dc, int v, std::array<int16_t, 6> values) {
  for (int c = 0; c < 6; ++c) Poke<int16_t>(p, "ofs_vbo_dyn", size_t(6 * (first_vertex_of_dc + v) + c), values[c]);
}

PkgDrawCall Grid(const std::string& name, int w, int h) {
  PkgDrawCall dc;
  dc.name = name;
  dc.vert_count = w * h;
  dc.indices = test::GridIndices(w, h);
  return dc;
}

// Value c of dynamic vertex v in a package result (6 per vertex) and a mesh result (8 per vertex).
int16_t PkgValue(const CBSBulkData& d, int v, int c) { return d.dyn_work[6 * v + c]; }
// The mesh has an extra slot after the position, so normal values sit one place further on: value
// 5 of vertex 2 is at 8 * 2 + 6 = 22.
int16_t MeshValue(const Mesh& m, int v, int c) { return m.dyn_work[8 * v + (c < 3 ? c : c + 1)]; }

TEST(BlendshapePackage, LoadsArraysAsStored) {
  test::PackageSpec spec = test::HeadSpec();
  spec.feature_pos = {3.0f, 4.0f};
  const test::Package p = test::WritePackage(spec);
  const Pkg pkg = LoadPackage(p);
  ASSERT_TRUE(pkg.ok);
  const CBSBulkData& d = *pkg.data;
  EXPECT_EQ(d.vbo_dyn.size(), 24u * 6u);
  // Vertex 17 is vertex 1 of the second draw call, as the first has 16; the + 1 picks its y.
  EXPECT_EQ(d.vbo_dyn[6 * 17 + 1], test::PkgPosition(1, 1, 1));
  EXPECT_EQ(d.vbo_dyn_float[6 * 17 + 1], float(test::PkgPosition(1, 1, 1)));
  EXPECT_EQ(d.float_work.size(), d.vbo_dyn.size());
  EXPECT_EQ(d.dyn_work.size(), d.vbo_dyn.size());
  EXPECT_EQ(d.float_work[5], 0.0f);
  EXPECT_EQ(d.bs_add_ranges.size() % 3, 0u);
  EXPECT_EQ(pkg.features, spec.feature_pos);
  EXPECT_EQ(pkg.header["drawcalls"].size(), 3u);
  EXPECT_TRUE(d.plan.valid);
  // The plan remembers the header by address, which ties it to this one header object.
  EXPECT_EQ(d.plan.header, &pkg.header);
  ASSERT_EQ(d.plan.drawcalls.size(), 2u);
  EXPECT_EQ(d.plan.drawcalls[0].vertex_count, 16);
  // Starts count values, not vertices: 16 vertices of six values come first.
  EXPECT_EQ(d.plan.drawcalls[1].start, 16 * 6);

  spec.version = 2;
  // The spec still carries feature positions, but a version 2 package loads without any.
  const Pkg v2 = LoadPackage(test::WritePackage(spec));
  ASSERT_TRUE(v2.ok);
  EXPECT_TRUE(v2.features.empty());
}

TEST(BlendshapePackage, RegionKeys) {
  test::Package p = test::WritePackage(test::HeadSpec(0));
  // An empty array is a valid way to say there are no deltas, whereas leaving the key out makes
  // the load fail.
  p.header["ofs_bs_deltas"] = nlohmann::json::array();
  const Pkg empty = LoadPackage(p);
  ASSERT_TRUE(empty.ok);
  EXPECT_TRUE(empty.data->bs_deltas.empty());
  p.header.erase("ofs_bs_deltas");
  EXPECT_FALSE(LoadPackage(p).ok);
  EXPECT_FALSE(LoadBlendshapeFromBytes(p.blob, "{not json", *empty.data, const_cast<Pkg&>(empty).features,
                                       const_cast<Pkg&>(empty).header));
  EXPECT_FALSE(empty.data->vbo_dyn.empty());  // a refused load leaves the data as it was
}

TEST(BlendshapePackage, UniformSetsAreSharedByName) {
  CBSBulkData d;
  auto a = d.GetUniform("face");
  a->floats["k"] = 2.0f;
  auto b = d.GetUniform("face");
  EXPECT_EQ(a, b);
  // The value was set through a and is read through b, so both are the same set.
  EXPECT_EQ(b->floats.at("k"), 2.0f);
  EXPECT_NE(d.GetUniform("eyes"), a);
}

TEST(BlendshapePackage, GLNamesAreQueuedOrForgotten) {
  KeloContext::g_gl_pending_discard_buffer.clear();
  {
    // Destroying the data queues its names, vertex buffer before index buffer, because its age
    // still matches the device.
    CBSBulkData d;
    d.device_age = kelo::DeviceAge();
    d.static_vbo = 5;
    d.static_ebo = 6;
  }
  EXPECT_EQ(KeloContext::g_gl_pending_discard_buffer, (std::vector<unsigned>{5, 6}));
  KeloContext::g_gl_pending_discard_buffer.clear();
  {
    CBSBulkData d;
    d.device_age = kelo::DeviceAge();
    d.dynamic_vbo = 1;
    d.sorted_ebo = 4;
    // The device moved on, so the names belong to objects that are gone. They are zeroed, and the
    // destructor then has nothing to queue.
    ++g_context.m_device_age;
    d.CheckDeviceAge();
    EXPECT_EQ(d.dynamic_vbo + d.sorted_ebo, 0u);
  }
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());
}

// Fixed-point examples on both evaluators: one delta value per case on vertex 0, value 0.
struct DeltaCase {
  int16_t delta;
  float weight;
  int added;
};

class FixedPointDelta : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(FixedPointDelta, PackageAndMeshAddTheSame) {
  const DeltaCase c = GetParam();
  PkgDrawCall dc = Grid("g", 4, 2);
  dc.targets = {{{0, 0, 6}}};
  test::Package p = test::WritePackage(MakeSpec({dc}, 1));
  Poke<int16_t>(p, "ofs_bs_deltas", 0, c.delta);
  // With a rest value of 0, the result is exactly what the delta added.
  SetVertex(p, 0, 0, {0, 0, 0, 0, 0, 0});
  Pkg pkg = LoadPackage(p);
  ASSERT_TRUE(pkg.ok);
  Mesh mesh = LoadMesh(p);
  ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {c.weight}, 1, 0));
  ASSERT_TRUE(ComputeBlendShapeNew(&mesh, {c.weight}, 1, 0, {}));
  EXPECT_EQ(PkgValue(*pkg.data, 0, 0), c.added);
  EXPECT_EQ(MeshValue(mesh, 0, 0), c.added);
  EXPECT_TRUE(mesh.dyn_dirty);
}

// The numbers match a weight limited to -1..1, scaled by 32767 and cut to an integer, then
// multiplied by the delta, shifted down 16 bits and doubled. For 100 at 0.5: 100 * 16383 =
// 1638300, shifted gives 24, doubled 48. For -100 the shift rounds down to -25, giving -50. A NaN
// weight adds nothing.
INSTANTIATE_TEST_SUITE_P(Blendshape, FixedPointDelta,
                         ::testing::Values(DeltaCase{32767, 1.0f, 32766}, DeltaCase{1000, 1.0f, 998},
                                           DeltaCase{100, 0.5f, 48}, DeltaCase{-100, 0.5f, -50},
                                           DeltaCase{1000, 1.5f, 998}, DeltaCase{1000, 0.0000005f, 0},
                                           DeltaCase{1000, -1.0f, -1000}, DeltaCase{1000, -4.0f, -1000},
                                           DeltaCase{1000, std::numeric_limits<float>::quiet_NaN(), 0}));

TEST(BlendshapeEval, AddingPastTheTopWraps) {
  PkgDrawCall dc = Grid("g", 4, 2);
  dc.targets = {{{0, 0, 6}}};
  test::Package p = test::WritePackage(MakeSpec({dc}, 1));
  Poke<int16_t>(p, "ofs_bs_deltas", 0, 32767);
  SetVertex(p, 0, 0, {32000, 0, 0, 0, 0, 0});
  Pkg pkg = LoadPackage(p);
  ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {1.0f}, 1, 0));
  // 32000 + 32766 = 64766, which wraps to -770 in 16 bits; it is not held at 32767.
  EXPECT_EQ(PkgValue(*pkg.data, 0, 0), int16_t(32000 + 32766 - 65536));
}

TEST(BlendshapeEval, CountZeroGivesTheRestPose) {
  const test::Package p = test::WritePackage(test::HeadSpec());
  Pkg pkg = LoadPackage(p);
  Mesh mesh = LoadMesh(p);
  // A count of zero or less switches the weights off, although three full ones are passed.
  for (int count : {0, -3}) {
    ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {1, 1, 1}, count, 0));
    ASSERT_TRUE(ComputeBlendShapeNew(&mesh, {1, 1, 1}, count, 0, {}));
    EXPECT_TRUE(std::equal(pkg.data->dyn_work.begin(), pkg.data->dyn_work.end(), pkg.data->vbo_dyn.begin()));
    EXPECT_TRUE(std::equal(mesh.dyn_work.begin(), mesh.dyn_work.end(), mesh.vbo_dyn.begin()));
  }
  EXPECT_FALSE(ComputeBlendshapeGeometry(nullptr, &pkg.header, {1}, 1, 0));
  EXPECT_FALSE(ComputeBlendShapeNew(nullptr, {1}, 1, 0, {}));
}

// The two evaluators agree on every vertex of the same file, in every normal mode without groups.
class EvaluatorsAgree : public ::testing::TestWithParam<int> {};

TEST_P(EvaluatorsAgree, OnTheHeadPackage) {
  const test::Package p = test::WritePackage(test::HeadSpec(4));
  Pkg pkg = LoadPackage(p);
  ASSERT_TRUE(pkg.ok);
  Mesh mesh = LoadMesh(p);
  // Covers a partial, a zero, a negative and a full weight in one run.
  const std::vector<float> weights = {0.75f, 0.0f, -0.5f, 1.0f};
  const int mode = GetParam();
  for (int round = 0; round < 2; ++round) {  // a second call starts again from the rest pose
    ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, weights, 4, mode));
    ASSERT_TRUE(ComputeBlendShapeNew(&mesh, weights, 4, mode, {}));
  }
  int changed = 0;
  for (int v = 0; v < 24; ++v)
    for (int c = 0; c < 6; ++c) {
      ASSERT_EQ(PkgValue(*pkg.data, v, c), MeshValue(mesh, v, c)) << "vertex " << v << " value " << c;
      changed += PkgValue(*pkg.data, v, c) != pkg.data->vbo_dyn[6 * v + c];
    }
  // Guards against a hollow pass: two evaluators that both did nothing would agree as well.
  EXPECT_GT(changed, 24);
}

INSTANTIATE_TEST_SUITE_P(Modes, EvaluatorsAgree, ::testing::Values(0, 1, -1, 2, 7));

class FlatGridNormals : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(FlatGridNormals, PointAlongTheGridAxis) {
  const auto [mode, z] = GetParam();
  PkgDrawCall dc = Grid("g", 4, 4);
  // Unequal scales must not tilt the normals of a flat grid.
  dc.scales = {2.0f, 2.0f, 0.5f};
  test::Package p = test::WritePackage(MakeSpec({dc}));
  // Lays the vertices out on a plane; vertex 6 lands at (200, 100, 7). The stored normals 1, 2, 3
  // are wrong on purpose, so a correct result can only be a computed one.
  for (int v = 0; v < 16; ++v) SetVertex(p, 0, v, {int16_t(100 * (v % 4)), int16_t(100 * (v / 4)), 7, 1, 2, 3});
  Pkg pkg = LoadPackage(p);
  Mesh mesh = LoadMesh(p);
  ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {}, 0, mode));
  ASSERT_TRUE(ComputeBlendShapeNew(&mesh, {}, 0, mode, {}));
  for (int v = 0; v < 16; ++v) {
    EXPECT_EQ(PkgValue(*pkg.data, v, 3), 0);
    EXPECT_EQ(PkgValue(*pkg.data, v, 4), 0);
    EXPECT_EQ(PkgValue(*pkg.data, v, 5), z) << "vertex " << v;
    EXPECT_EQ(MeshValue(mesh, v, 5), z) << "vertex " << v;
    EXPECT_EQ(PkgValue(*pkg.data, v, 2), 7);
  }
}

// Area weighting uses (a - b) x (c - b); angle weighting points the other way.
INSTANTIATE_TEST_SUITE_P(Modes, FlatGridNormals,
                         ::testing::Values(std::pair{1, -32767}, std::pair{2, 32767}, std::pair{-1, 32767}));

TEST(BlendshapeEval, ModeZeroKeepsRestNormals) {
  const test::Package p = test::WritePackage(test::HeadSpec());
  Pkg pkg = LoadPackage(p);
  ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {0, 0, 0}, 3, 0));
  // Vertex 20 is vertex 4 of the second draw call, and value 4 is the y of its normal.
  EXPECT_EQ(PkgValue(*pkg.data, 20, 4), test::PkgNormal(1, 4, 1));
}

TEST(BlendshapeEval, DegenerateTrianglesGiveZeroNormals) {
  PkgDrawCall dc = Grid("g", 3, 2);
  test::Package p = test::WritePackage(MakeSpec({dc}));
  // All corners coincide, so every edge and cross product is zero. The result must be 0, neither
  // the stored 9 nor a division by zero length.
  for (int v = 0; v < 6; ++v) SetVertex(p, 0, v, {5, 5, 5, 9, 9, 9});
  Pkg pkg = LoadPackage(p);
  for (int mode : {1, 2}) {
    ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {}, 0, mode));
    for (int v = 0; v < 6; ++v)
      for (int c = 3; c < 6; ++c) EXPECT_EQ(PkgValue(*pkg.data, v, c), 0);
  }
}

TEST(BlendshapeEval, CombinedNormalGroupsOnlyFromModeTwo) {
  PkgDrawCall dc = Grid("g", 4, 4);
  // Ties the first and last vertex together and adds an empty group, which must do no harm.
  dc.extra["combined_normal"] = nlohmann::json::array({nlohmann::json::array({0, 15}), nlohmann::json::array()});
  const test::Package p = test::WritePackage(MakeSpec({dc}));
  Pkg pkg = LoadPackage(p);
  ASSERT_TRUE(pkg.ok);
  auto same = [&] {
    for (int c = 3; c < 6; ++c)
      if (PkgValue(*pkg.data, 0, c) != PkgValue(*pkg.data, 15, c)) return false;
    return true;
  };
  // The same data without grouping gives the two corners different normals, so the equality under
  // mode 2 comes from the group.
  ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {}, 0, -1));
  EXPECT_FALSE(same());
  ASSERT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {}, 0, 2));
  EXPECT_TRUE(same());
}

TEST(BlendshapeEval, MeshSharedNormalGroupsAndExclusions) {
  PkgDrawCall dc = Grid("g", 4, 4);
  test::Package p = test::WritePackage(MakeSpec({dc}));
  Mesh mesh = LoadMesh(p);
  std::string map = "g\n";
  // Writes one number per vertex, naming the vertex it shares with; 15 names 0 and the others name
  // themselves.
  for (int v = 0; v < 16; ++v) map += (v == 15 ? "0" : std::to_string(v)) + " ";
  map += "\n\n\n";
  ASSERT_TRUE(ReadMeshBinVertexTopology(mesh, p.header, map));
  // Groups hold offsets into the mesh's work array, eight values per vertex, so vertex 15 becomes
  // 120.
  ASSERT_EQ(mesh.share_normal_groups, (std::vector<std::vector<int32_t>>{{0, 120}}));
  ASSERT_TRUE(ComputeBlendShapeNew(&mesh, {}, 0, 2, {}));
  for (int c = 3; c < 6; ++c) EXPECT_EQ(MeshValue(mesh, 0, c), MeshValue(mesh, 15, c));
  // Mode 1 ignores the groups, so the two corners differ again.
  ASSERT_TRUE(ComputeBlendShapeNew(&mesh, {}, 0, 1, {}));
  EXPECT_NE(MeshValue(mesh, 0, 5), MeshValue(mesh, 15, 5));

  // Every vertex excluded: no triangle adds anything, every normal is zero.
  BlendshapeExclusionMap all;
  for (int v = 0; v < 16; ++v) all["g"].push_back(v);
  ASSERT_TRUE(ComputeBlendShapeNew(&mesh, {}, 0, 1, all));
  for (int v = 0; v < 16; ++v) EXPECT_EQ(MeshValue(mesh, v, 5), 0);
}

TEST(BlendshapeEval, AnotherHeaderIsCheckedBeforeUse) {
  const test::Package small = test::WritePackage(MakeSpec({Grid("g", 2, 2)}));
  const test::Package big = test::WritePackage(test::HeadSpec());
  Pkg pkg = LoadPackage(small);
  Pkg other = LoadPackage(big);
  ASSERT_TRUE(pkg.ok && other.ok);
  // The big header's ranges do not fit the small data: refused, nothing read outside.
  EXPECT_FALSE(ComputeBlendshapeGeometry(pkg.data.get(), &other.header, {1, 1, 1}, 3, 2));
  // The refusal must not spoil the data: its own header still works afterwards.
  EXPECT_TRUE(ComputeBlendshapeGeometry(pkg.data.get(), &pkg.header, {1, 1, 1}, 3, 2));
}

}  // namespace
}  // namespace kelo
