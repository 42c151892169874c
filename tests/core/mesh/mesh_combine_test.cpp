/*
 * Loads source meshes from generated packages and copies or merges their primitives into another
 * Mesh through the two PushPrimitive forms. IndexOf and DynValue read the result back through the
 * new primitive's own offsets, so a test sees what a consumer of the merged mesh would see. The
 * expectations follow index rebasing, merge order, morph block offsets and topology, and check
 * that a refused push adds nothing. The last test feeds vertex maps straight to
 * UpdateCombineNormalInfo.
 */
#include <gtest/gtest.h>

#include "core/mesh/mesh.h"
#include "core/mesh/mesh_bin_reader.h"
#include "log_capture.h"
#include "tests/support/mesh_package_writer.h"

namespace kelo {
namespace {

using test::PackageSpec;
using test::PkgDrawCall;

// Each vertex v with two successors starts a triangle (v, v+1, v+2), so n vertices give 3 * (n -
// 2) indices and the last index is n - 1. Tests rely on that last value.
PkgDrawCall Strip(const std::string& name, int vertices) {
  PkgDrawCall dc;
  dc.name = name;
  dc.vert_count = vertices;
  for (int v = 0; v + 2 < vertices; ++v) dc.indices.insert(dc.indices.end(), {uint32_t(v), uint32_t(v + 1), uint32_t(v + 2)});
  return dc;
}

Mesh Load(const PackageSpec& spec) {
  const test::Package pkg = test::WritePackage(spec);
  Mesh m;
  std::vector<float> features;
  // A fatal ASSERT cannot be used in a function that returns a value, so a failed load is reported
  // here and the test goes on.
  EXPECT_TRUE(ReadMeshBin(pkg.blob, pkg.header, m, features));
  return m;
}

uint32_t IndexOf(const Mesh& m, const MeshPrimitive& p, size_t i) {
  // ebo_offset is in bytes while ebo holds uint16 elements, hence the halving. A 32-bit index
  // fills two elements, low half first.
  const size_t e = p.ebo_offset / 2 + i * (p.is_ebo_32bit ? 2 : 1);
  return p.is_ebo_32bit ? (m.ebo[e] | (uint32_t{m.ebo[e + 1]} << 16)) : m.ebo[e];
}

// Values 0 to 2 of a record are the position and 4 to 6 the normal; 3 and 7 are pads.
int16_t DynValue(const Mesh& m, const MeshPrimitive& p, int vertex, int value) {
  return m.vbo_dyn[GetVertexIndexAfterSort(p, vertex) + value];
}

struct MergeCase {
  int first, second;
  bool wide;
};

class MergeWidth : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeWidth, IndicesAreRebasedAtTheWidthTheVertexCountNeeds) {
  const MergeCase c = GetParam();
  const Mesh src = Load(test::MakeSpec({Strip("a", c.first), Strip("b", c.second)}));
  ASSERT_FALSE(src.primitives[0].is_ebo_32bit || src.primitives[1].is_ebo_32bit);
  Mesh out;
  ASSERT_TRUE(out.PushPrimitive(src, "ab", {&src.primitives[0], &src.primitives[1]}));
  ASSERT_EQ(out.primitives.size(), 1u);
  const MeshPrimitive& m = out.primitives[0];
  // Both sources fit 16-bit indices by themselves. Merged, 40000 + 40000 vertices need index
  // 79999, above 65535, so the result widens; 100 + 50 ends at 149 and stays narrow.
  EXPECT_EQ(m.is_ebo_32bit != 0, c.wide);
  EXPECT_EQ(m.vert_count, uint32_t(c.first + c.second));
  const size_t first_indices = src.primitives[0].index_count;
  ASSERT_EQ(m.index_count, first_indices + src.primitives[1].index_count);
  EXPECT_EQ(IndexOf(out, m, 0), 0u);
  // The second source's first index was 0 and is raised by the number of vertices before it.
  EXPECT_EQ(IndexOf(out, m, first_indices), uint32_t(c.first));
  EXPECT_EQ(IndexOf(out, m, m.index_count - 1), uint32_t(c.first + c.second - 1));
  // The second source's vertices follow the first's.
  EXPECT_EQ(DynValue(out, m, c.first, 0), test::PkgPosition(1, 0, 0));
  EXPECT_EQ(DynValue(out, m, c.first + 1, 4), test::PkgNormal(1, 1, 0));
}

INSTANTIATE_TEST_SUITE_P(Combine, MergeWidth,
                         ::testing::Values(MergeCase{40000, 40000, true}, MergeCase{100, 50, false}));

TEST(MeshCombine, MergeFollowsVertexGroupOrder) {
  Mesh src = Load(test::MakeSpec({Strip("a", 4), Strip("b", 4), Strip("c", 4)}));
  src.vertex_groups["g1"].dc_names = {"a"};
  src.vertex_groups["g2"].dc_names = {"b"};
  Mesh out;
  test::LogCapture log;
  // The pointers are passed as b, a, yet a comes first because its group g1 precedes g2.
  ASSERT_TRUE(out.PushPrimitive(src, "ab", {&src.primitives[1], &src.primitives[0]}));
  EXPECT_TRUE(log.Has("combine drawcalls [a,b] to ab")) << log.text();
  EXPECT_EQ(DynValue(out, out.primitives[0], 0, 0), test::PkgPosition(0, 0, 0));
  // c is in no group: ordinal 0, with the members of the first group, ahead of b.
  ASSERT_TRUE(out.PushPrimitive(src, "bc", {&src.primitives[1], &src.primitives[2]}));
  EXPECT_EQ(DynValue(out, out.primitives[1], 0, 0), test::PkgPosition(2, 0, 0));
}

TEST(MeshCombine, RefusesToRemergeAPrimitiveSpanningGroups) {
  Mesh src = Load(test::MakeSpec({Strip("a", 4), Strip("b", 4)}));
  // Two topology entries mark b as already merged from two groups, which is what makes the push
  // refuse it.
  src.primitives[1].topology["g1"].vertex_map = {0, 1};
  src.primitives[1].topology["g2"].vertex_map = {0, 1};
  Mesh out;
  test::LogCapture log;
  EXPECT_FALSE(out.PushPrimitive(src, "ab", {&src.primitives[0], &src.primitives[1]}));
  EXPECT_TRUE(log.Has("drawcall combined from more than one mesh is not allow to combine again: b"));
  EXPECT_TRUE(out.primitives.empty());
  EXPECT_TRUE(out.vbo_dyn.empty() && out.ebo.empty());
}

TEST(MeshCombine, MergeAppendsMorphTargetsAndTopology) {
  PkgDrawCall a = Strip("a", 8), b = Strip("b", 4);
  a.targets = {{{0, 0, 12}}, {}};
  b.targets = {{{0, 0, 6}}, {{1, 0, 6}}};
  Mesh src = Load(test::MakeSpec({a, b}, 2));
  src.primitives[0].topology["a"].vertex_map = {0, 1, 2, 3, 4, 5, 6, 7};
  src.primitives[1].topology["a"].vertex_map = {8, 9, 10, 11};
  Mesh out;
  ASSERT_TRUE(out.PushPrimitive(src, "ab", {&src.primitives[0], &src.primitives[1]}));
  const MeshPrimitive& m = out.primitives[0];
  ASSERT_EQ(m.morph.targets.size(), 2u);
  ASSERT_EQ(m.morph.targets[0].blocks.size(), 2u);
  // Block targets are byte offsets into the dynamic stream and block sources are byte offsets into
  // the joined deltas. Both of b's must therefore move: by a's 8 records of 16 bytes, and by the
  // size of a's deltas.
  EXPECT_EQ(m.morph.targets[0].blocks[1].dst_offset, 8u * 16u);  // b's first vertex after a's eight
  EXPECT_EQ(m.morph.targets[0].blocks[1].src_offset, src.primitives[0].morph.deltas.size());
  // a has no deltas for the second target, so b's block comes first there: 8 records of a plus b's
  // vertex 1 give byte 144.
  EXPECT_EQ(m.morph.targets[1].blocks[0].dst_offset, 9u * 16u);
  EXPECT_EQ(m.morph.deltas.size(), src.primitives[0].morph.deltas.size() + src.primitives[1].morph.deltas.size());
  ASSERT_EQ(m.topology.size(), 1u);
  // Both sources carry a map under the same key, so their 8 and 4 entries are joined into one.
  EXPECT_EQ(m.topology.at("a").vertex_map.size(), 12u);
}

TEST(MeshCombine, SingleCopyMovesMorphBlocksWithTheVertices) {
  // A first primitive of 100 dynamic vertices puts the second at dynamic byte 1600.
  PkgDrawCall big = Strip("big", 100), moved = Strip("moved", 8);
  moved.targets = {{{2, 0, 12}}};
  big.targets = {{}};
  Mesh src = Load(test::MakeSpec({big, moved}, 1));
  const MeshPrimitive& p = src.primitives[1];
  ASSERT_EQ(p.attribs[0].start, 1600u);
  Mesh out = Load(test::MakeSpec({Strip("pre", 20)}));  // 20 vertices: 320 bytes of dynamic stream
  ASSERT_EQ(out.vbo_dyn.size() * 2, 320u);
  ASSERT_TRUE(out.PushPrimitive(src, p));
  const MeshPrimitive& n = out.primitives.back();
  // The vertices move from byte 1600 to byte 320, and the block has to move by the same 1280:
  // vertex 2 goes from 1632 to 352. A block left at its old offset would point away from its
  // vertices.
  EXPECT_EQ(n.morph.targets[0].blocks[0].dst_offset, p.morph.targets[0].blocks[0].dst_offset - 1280);
  EXPECT_EQ(n.attribs[0].start, 320u);
  EXPECT_EQ(n.attribs[1].start, 328u);
  EXPECT_EQ(DynValue(out, n, 3, 1), test::PkgPosition(1, 3, 1));
  // Indices count from the primitive's own first vertex, so a single copy keeps their values.
  EXPECT_EQ(IndexOf(out, n, 5), IndexOf(src, p, 5));
  EXPECT_EQ(n.ebo_offset, src.primitives[0].index_count == 0 ? 0u : out.primitives[0].index_count * 2);
}

TEST(MeshCombine, CopyRefusesAPrimitiveOutsideItsSource) {
  const Mesh src = Load(test::MakeSpec({Strip("a", 4)}));
  MeshPrimitive p = src.primitives[0];
  // The source's dynamic stream holds 4 vertices, so a count of 1000 reaches past its end; both
  // forms of PushPrimitive must notice before copying.
  p.vert_count = 1000;
  Mesh out;
  EXPECT_FALSE(out.PushPrimitive(src, p));
  EXPECT_FALSE(out.PushPrimitive(src, "x", {&p}));
  EXPECT_TRUE(out.primitives.empty());
}

TEST(MeshCombine, SharedNormalGroupsFromTheVertexMap) {
  Mesh m;
  m.primitives.resize(2);
  m.primitives[0].is_dynamic = 1;
  m.primitives[0].topology["g"].vertex_map = {0, 1, 0, 2, 1};
  m.primitives[1].topology["g"].vertex_map = {0, 0};  // not dynamic: no groups
  m.UpdateCombineNormalInfo();
  // Vertices with the same id form a group, each given as its vertex number times 8, the int16
  // values per record: id 0 is on vertices 0 and 2, giving 0 and 16, and id 1 on 1 and 4, giving 8
  // and 32. Id 2 occurs once and forms no group.
  const std::vector<std::vector<int32_t>> expected = {{0, 16}, {8, 32}};
  EXPECT_EQ(m.share_normal_groups, expected);
  // Negative and huge ids neither index outside nor allocate per id.
  m.share_normal_groups.clear();
  m.primitives[0].topology["g"].vertex_map = {-1, 2000000000, -1, 2000000000};
  m.UpdateCombineNormalInfo();
  // Id -1 is left out although it repeats; 2000000000 on vertices 1 and 3 still makes a group.
  EXPECT_EQ(m.share_normal_groups, (std::vector<std::vector<int32_t>>{{8, 24}}));
}

}  // namespace
}  // namespace kelo
