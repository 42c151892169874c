/*
 * Follows draw calls by name and vertex count through combining and replacing. Small meshes are
 * written as packages and read back by the mesh reader, so the functions work on meshes as loading
 * builds them. Different counts serve as fingerprints: they show which of several same-named draw
 * calls was taken, and a merged one has the sum of its members. The source meshes are looked at
 * again afterwards, since both operations must build new meshes and leave their inputs unchanged.
 */
#include "modules/avt_components/bundles/draw_call.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/mesh/mesh_bin_reader.h"
#include "support/mesh_package_writer.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"

namespace {

using Controller::CombineDrawcall_Impl;
using Controller::CombineGroups;
using Controller::ReplaceDrawcall_Impl;
using kelo::test::DrawcallNames;
using Names = std::vector<std::string>;

// A mesh of quads with the given names and vertex counts (triangles over the first four).
std::shared_ptr<kelo::Mesh> MeshOf(const std::vector<std::pair<std::string, int>>& drawcalls) {
  std::vector<kelo::test::PkgDrawCall> calls;
  for (const auto& [name, vertices] : drawcalls) {
    kelo::test::PkgDrawCall call;
    call.name = name;
    call.vert_count = vertices;
    // The triangles touch vertices 0 to 3, so each count passed in must be at least 4.
    call.indices = {0, 1, 2, 0, 2, 3};
    calls.push_back(call);
  }
  const kelo::test::Package package = kelo::test::WritePackage(kelo::test::MakeSpec(calls));
  auto mesh = std::make_shared<kelo::Mesh>();
  std::vector<float> features;
  EXPECT_TRUE(kelo::ReadMeshBin(package.blob, package.header, *mesh, features));
  return mesh;
}

std::vector<uint32_t> VertexCounts(const kelo::Mesh& mesh) {
  std::vector<uint32_t> counts;
  for (const kelo::MeshPrimitive& p : mesh.primitives) counts.push_back(p.vert_count);
  return counts;
}

TEST(DrawcallCombine, GroupsComeFirstInNameOrderThenWhatNoGroupTook) {
  auto src = MeshOf({{"y", 4}, {"z", 5}, {"x", 6}, {"x", 7}, {"w", 8}});
  // In the first case C is 6 + 4 = 10, and the second "x" with 7 vertices vanishes. In the second,
  // the unknown member "gone" is ignored and C is just "w" with 8. A member of two groups is
  // copied into both: A is 5 and B is 4 + 5 = 9. Listed twice, "y" counts twice: 4 + 4 = 8. A
  // group without any known member yields no draw call.
  const struct {
    CombineGroups groups;
    Names names;
    std::vector<uint32_t> vertices;
  } cases[] = {
      {{{"C", {"x", "y"}}}, {"C", "z", "w"}, {10, 5, 8}},  // the first "x" only; neither "x" alone
      {{{"D", {"z"}}, {"C", {"w", "gone"}}}, {"C", "D", "y", "x", "x"}, {8, 5, 4, 6, 7}},
      {{{"B", {"y", "z"}}, {"A", {"z"}}}, {"A", "B", "x", "x", "w"}, {5, 9, 6, 7, 8}},  // a member of two groups
      {{{"C", {"y", "y"}}}, {"C", "z", "x", "x", "w"}, {8, 5, 6, 7, 8}},                // listed twice
      {{{"none", {"p", "q"}}}, {"y", "z", "x", "x", "w"}, {4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names));
    std::shared_ptr<kelo::Mesh> out;
    EXPECT_TRUE(CombineDrawcall_Impl(src, c.groups, out));
    // Once groups are given the result is a new mesh, even when none of them matches.
    ASSERT_NE(out, src);
    EXPECT_EQ(DrawcallNames(*out), c.names);
    EXPECT_EQ(VertexCounts(*out), c.vertices);
  }
  EXPECT_EQ(DrawcallNames(*src), (Names{"y", "z", "x", "x", "w"}));  // the source is read only
}

// Here false means that nothing was combined, not that the call failed. The output then shares the
// source mesh, so a change to one is a change to both.
TEST(DrawcallCombine, NoGroupsHandBackTheSourceItself) {
  auto src = MeshOf({{"a", 4}});
  std::shared_ptr<kelo::Mesh> out;
  EXPECT_FALSE(CombineDrawcall_Impl(src, {}, out));
  EXPECT_EQ(out, src);
}

TEST(DrawcallCombine, MembersOfAMergeThatIsRefusedStayAsTheyWere) {
  auto once = MeshOf({{"C", 8}, {"z", 4}});
  // C was itself combined from two meshes' draw calls, so it cannot be combined again: both
  // members are kept singly.
  once->primitives[0].topology["x"];
  once->primitives[0].topology["y"];
  kelo::test::LogCapture log;
  std::shared_ptr<kelo::Mesh> twice;
  CombineDrawcall_Impl(once, {{"D", {"C", "z"}}}, twice);
  EXPECT_TRUE(log.Has("is not allow to combine again: C")) << log.text();
  // The whole group is given up, not only its refused member: "z" stays single with its 4 vertices
  // and there is no "D".
  EXPECT_EQ(DrawcallNames(*twice), (Names{"C", "z"}));
  EXPECT_EQ(VertexCounts(*twice), (std::vector<uint32_t>{8, 4}));
}

TEST(DrawcallReplace, BaseOrderThenAddedNamesAndTheLastReplacementWins) {
  auto base = MeshOf({{"a", 4}, {"b", 5}, {"b", 6}, {"c", 7}});
  // A non-zero count, so that its arrival in both results can be seen.
  base->blendshape_cnt = 2;
  auto donor = MeshOf({{"b", 10}, {"d", 11}});
  auto later = MeshOf({{"a", 12}, {"b", 13}});
  // The call below reads base and also writes its result there. This second pointer keeps the old
  // mesh alive for the comparisons.
  const std::shared_ptr<kelo::Mesh> kept = base;
  kelo::test::LogCapture log;
  std::shared_ptr<kelo::Mesh> combined;
  // Each pair names one draw call to take from one mesh, so the "b" of later, with 13 vertices, is
  // not used. The two old "b" give way to a single one of 10, and "d" is new and goes last. Groups
  // are applied after the replacing: "ad" needs the "d" that only the donor brings.
  EXPECT_TRUE(ReplaceDrawcall_Impl(base, {{donor, "b"}, {donor, "d"}, {later, "a"}, {donor, "e"}, {donor, "c"}},
                                   combined, base, {{"ad", {"a", "d"}}}));
  EXPECT_NE(base, kept);
  EXPECT_EQ(DrawcallNames(*base), (Names{"a", "b", "c", "d"}));
  EXPECT_EQ(VertexCounts(*base), (std::vector<uint32_t>{12, 10, 7, 11}));
  // "e" is nowhere; "c" stays the base's own although the donor lacks it.
  EXPECT_TRUE(log.Has("dc not found in bin: e"));
  EXPECT_TRUE(log.Has("dc not found in bin: c"));
  EXPECT_EQ(DrawcallNames(*combined), (Names{"ad", "b", "c"}));
  EXPECT_EQ(base->blendshape_cnt, 2);
  EXPECT_EQ(combined->blendshape_cnt, 2);
  EXPECT_EQ(DrawcallNames(*kept), (Names{"a", "b", "b", "c"}));  // the meshes read are unchanged
}

// Unlike combining without groups, this never hands back the input: the two results are separate
// from it and from each other.
TEST(DrawcallReplace, WithoutReplacementsOrGroupsTheMeshIsCopiedTwice) {
  auto base = MeshOf({{"a", 4}, {"a", 5}, {"b", 6}});
  std::shared_ptr<kelo::Mesh> combined, replaced;
  EXPECT_TRUE(ReplaceDrawcall_Impl(base, {}, combined, replaced, {}));
  EXPECT_NE(replaced, base);
  EXPECT_NE(combined, replaced);
  EXPECT_EQ(DrawcallNames(*replaced), (Names{"a", "a", "b"}));  // same-named draw calls side by side
  EXPECT_EQ(VertexCounts(*combined), (std::vector<uint32_t>{4, 5, 6}));
  EXPECT_EQ(replaced->blendshape_cnt, base->blendshape_cnt);
  EXPECT_EQ(Controller::GetDrawcallNames(*base), (std::set<std::string>{"a", "b"}));
}

}  // namespace
