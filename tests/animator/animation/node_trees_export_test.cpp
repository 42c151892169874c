/*
 * Checks the ways a tree hands out its delta matrices, as flat floats, as typed records and as
 * rows for skinning, and the bone map text that lists names, parents and indices. Most tests set
 * deltas directly and compare the output with values worked out by hand or with a second path to
 * the same result. The skinning test runs the full chain instead, from locals to globals to deltas
 * to rows. A name without a bone still takes up its place in the output, so positions match the
 * list of names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include <nlohmann/json.hpp>

#include "animator/animation/bone_binding.h"
#include "animator/animation/node_trees.h"
#include "animator/base/bone_map.h"
#include "animator/base/transform.h"
#include "animation_test_support.h"

namespace {

using animator::NodeTrees;
using kelo::test::AnimatorFixture;
using kelo::test::MatNear;
using Floats = std::vector<float>;

// Three rows of four, with the translation as the last value of a row; the constant bottom row is
// left out.
const Floats kIdentity12 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// A tree with one bone "A" whose delta is translate (1, 2, 3) x rotate 90 about Z x scale (1, 2, 3).
struct OneDelta {
  // The delta is set directly, with no matrix pass, so the exports depend on this one matrix
  // alone.
  OneDelta() : tree(R"({"A": {"parentname": ""}})") { tree.SetDeltaMat_ByName("A", delta); }
  glm::mat4 delta = animator::compose({1, 2, 3}, kelo::test::RotationZ(90), {1, 2, 3});
  NodeTrees tree;
};

// A length mismatch ends only this helper, before any element is read out of range; the calling
// test goes on.
void ExpectFloatsNear(const Floats& actual, const Floats& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "float " << i;
}

TEST(AnimatorNodeTreesExport, FloatLayoutsWriteIdentitiesForMissingNames) {
  OneDelta one;
  // The sine and cosine of 45 degrees, half of the 90 degree turn, which makes the quaternion (0,
  // 0, h, h) in x, y, z, w order.
  const float h = 0.70710678f;
  struct Case {
    const char* what;
    void (NodeTrees::*get)(const std::vector<std::string>&, Floats&);
    Floats a;
    Floats identity;
  };
  // The turn sends x to y and y to -x, and the scale stretches those columns by 1 and 2: Mat16
  // starts with columns (0, 1, 0) and (-2, 0, 0), while Mat12 holds the same numbers as rows,
  // starting 0, -2, 0, 1. RTS8 puts the rotation first, the TRS layouts the translation. The
  // eight-float layouts have room for one scale value, 2 in this example.
  const Case cases[] = {
      {"Mat16",
       &NodeTrees::GetResult_Mat16,
       {0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"Mat12", &NodeTrees::GetResult_Mat12, {0, -2, 0, 1, 1, 0, 0, 2, 0, 0, 3, 3}, kIdentity12},
      {"RTS8", &NodeTrees::GetResult_RTS8, {0, 0, h, h, 1, 2, 3, 2}, {0, 0, 0, 1, 0, 0, 0, 1}},
      {"TRS8", &NodeTrees::GetResult_TRS8, {1, 2, 3, 0, 0, h, h, 2}, {0, 0, 0, 0, 0, 0, 1, 1}},
      {"TRS10", &NodeTrees::GetResult_TRS10, {1, 2, 3, 0, 0, h, h, 1, 2, 3}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floats out;
    (one.tree.*c.get)({"A", "missing"}, out);
    Floats expected = c.a;
    expected.insert(expected.end(), c.identity.begin(), c.identity.end());
    ExpectFloatsNear(out, expected);
    // A list of the right length is written in place; one of another length is replaced.
    Floats reused(expected.size(), 9.0f);
    // An unchanged data pointer proves that the list was not reallocated. The filler of 9 shows
    // that identities are written over old values for a missing name.
    const float* storage = reused.data();
    (one.tree.*c.get)({"missing", "A"}, reused);
    EXPECT_EQ(reused.data(), storage);
    ExpectFloatsNear(Floats(reused.begin(), reused.begin() + long(c.identity.size())), c.identity);
    Floats longer(100, 9.0f);
    (one.tree.*c.get)({"A"}, longer);
    ExpectFloatsNear(longer, c.a);
    (one.tree.*c.get)({}, longer);
    EXPECT_TRUE(longer.empty());
  }
}

// The rows are written several bones at a time: every position of a list, at either end, beside a
// missing name or alone at the tail, gets its own bone's rows.
TEST(AnimatorNodeTreesExport, Mat12RowsOfEveryPositionOfAList) {
  NodeTrees tree(R"({"a": {"parentname": ""}, "b": {"parentname": "a"}, "c": {"parentname": "a"},
                     "d": {"parentname": "c"}})");
  std::map<std::string, glm::mat4> deltas;
  for (const char* bone : {"a", "b", "c", "d"}) {
    glm::mat4 m;
    // Each number tells its bone, column and row: for b, column 3, row 1 it is 200 + 13 = 213. The
    // bottom row is filled as well, so a value from it that slipped into the output would show.
    // Whole numbers this small are exact in a float, which allows the comparison without a
    // tolerance.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) m[c][r] = float(bone[0] - 'a' + 1) * 100 + float(c * 4 + r);
    tree.SetDeltaMat_ByName(bone, m);
    deltas[bone] = m;
  }
  // Lengths 1, 2, 3, 5 and 7, with x as the missing name at the front, in the middle and at the
  // end; the last list also asks for c twice.
  const std::vector<std::vector<std::string>> lists = {
      {"a"}, {"a", "b"}, {"x", "b", "c"}, {"d", "c", "b", "a", "x"}, {"b", "x", "x", "c", "d", "a", "c"}};
  for (auto const& names : lists) {
    Floats expected;
    for (auto const& name : names) {
      auto found = deltas.find(name);
      if (found == deltas.end()) {
        expected.insert(expected.end(), kIdentity12.begin(), kIdentity12.end());
        continue;
      }
      // The matrix is indexed by column first, so walking the columns inside a row transposes it:
      // the first row of a is 100, 104, 108, 112.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) expected.push_back(found->second[c][r]);
    }
    Floats byName, bound;
    tree.GetResult_Mat12(names, byName);
    // The binding turns the names into node pointers, and the overload taking those must give the
    // same rows as the one taking names.
    animator::BoneBinding binding;
    tree.GetResult_Mat12(binding.Resolve(tree, names), bound);
    SCOPED_TRACE(names.size());
    EXPECT_EQ(byName, expected);
    EXPECT_EQ(bound, expected);
  }
}

TEST(AnimatorNodeTreesExport, RecordsOfMissingNamesKeepTheirValues) {
  OneDelta one;
  std::vector<animator::nt_TRS10> records;
  one.tree.GetResult({"A", "missing"}, records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NEAR(records[0].values[8], 2.0f, 1e-6f);
  EXPECT_EQ(std::vector<float>(records[1].values, records[1].values + 10), (Floats{0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));

  std::fill(std::begin(records[1].values), std::end(records[1].values), 5.0f);
  // The record list already has the right length, so the missing bone's record is left as it was.
  // The float layouts differ: they write an identity there on each call. A caller that reuses
  // records therefore sees old values for missing names.
  one.tree.GetResult({"A", "missing"}, records);
  EXPECT_EQ(records[1].values[0], 5.0f);
  EXPECT_EQ(records[1].values[9], 5.0f);
  one.tree.GetResult({"missing"}, records);  // another length: identities first
  // Index 6 is the w of the quaternion, 1 in an identity.
  EXPECT_EQ(records[0].values[6], 1.0f);
  EXPECT_EQ(records[0].values[0], 0.0f);

  std::vector<animator::nt_Mat12> rows;
  one.tree.GetResult({"A"}, rows);
  Floats a12(rows[0].values, rows[0].values + 12);
  Floats expected12;
  one.tree.GetResult_Mat12({"A"}, expected12);
  // The record form and the float form must agree bit for bit, as the comparison has no tolerance.
  EXPECT_EQ(a12, expected12);
  std::vector<animator::nt_Mat16> matrices;
  std::vector<animator::nt_RTS8> rts;
  std::vector<animator::nt_TRS8> trs;
  one.tree.GetResult({"A"}, matrices);
  one.tree.GetResult({"A"}, rts);
  one.tree.GetResult({"A"}, trs);
  // Index 12 is the x translation of a column-major matrix; index 7 in the next two checks is the
  // single scale value.
  EXPECT_EQ(matrices[0].values[12], 1.0f);
  EXPECT_NEAR(rts[0].values[7], 2.0f, 1e-6f);
  EXPECT_NEAR(trs[0].values[7], 2.0f, 1e-6f);
}

TEST(AnimatorNodeTreesExport, MatrixExportsByNameFollowTheirListEditedInPlace) {
  // Long enough to be kept outside their strings, one letter apart.
  const std::string longA = "a_bone_whose_name_is_too_long_to_be_held_inside_A";
  const std::string longB = "a_bone_whose_name_is_too_long_to_be_held_inside_B";
  NodeTrees tree((R"({"a": {"parentname": ""}, "b": {"parentname": "a"}, "c": {"parentname": "a"}, ")" + longA +
                  R"(": {"parentname": "a"}, ")" + longB + R"(": {"parentname": "a"}})")
                     .c_str());
  const std::string bones[] = {"a", "b", "c", longA, longB};
  // The bones get x translations 1 to 5, so an export that brings the wrong bone shows a wrong
  // number.
  for (size_t i = 0; i < std::size(bones); ++i)
    tree.SetDeltaMat_ByName(bones[i], kelo::test::Translation(float(i + 1), 0, 0));
  using Export = void (NodeTrees::*)(std::vector<std::string> const&, Floats&);
  using BoundExport = void (NodeTrees::*)(std::span<animator::Node* const>, Floats&);
  // Both members name the same overloaded function; the pointer type of the member picks the
  // overload by names or by bound nodes.
  struct Layout {
    const char* name;
    Export byName;
    BoundExport bound;
  } layouts[] = {{"Mat12", &NodeTrees::GetResult_Mat12, &NodeTrees::GetResult_Mat12},
                 {"Mat16", &NodeTrees::GetResult_Mat16, &NodeTrees::GetResult_Mat16}};
  // Each edit leaves the list where it was; the export must still bring the bones now named.
  using Edit = void (*)(std::vector<std::string>&, std::string const& longName);
  // The edits build on one another, since the list is not restored in between: it ends as a, x,
  // the long name with B, b, b. Changing the last letter of the long name keeps its length and
  // storage, so only a look at the text itself can notice it.
  const struct {
    const char* what;
    Edit edit;
  } edits[] = {
      {"unchanged", [](auto&, auto const&) {}},
      {"a short name of the same length", [](auto& n, auto const&) { n[1] = "c"; }},
      {"a long name inside its text", [](auto& n, auto const&) { n[2].back() = 'B'; }},
      {"the last name", [](auto& n, auto const&) { n.back() = "b"; }},
      {"a short name made long", [](auto& n, auto const& longName) { n[0] = longName; }},
      {"a long name made short", [](auto& n, auto const&) { n[0] = "a"; }},
      {"a missing name found", [](auto& n, auto const&) { n[3] = "b"; }},
      {"a name made missing", [](auto& n, auto const&) { n[1] = "x"; }},
  };
  for (Layout const& layout : layouts) {
    std::vector<std::string> names = {"a", "b", longA, "missing", "c"};
    // Kept across the edits, so rows of the previous export are still in it when the next one
    // starts.
    Floats out;
    for (auto const& e : edits) {
      SCOPED_TRACE(std::string(layout.name) + ", " + e.what);
      e.edit(names, longA);
      (tree.*layout.byName)(names, out);
      // A new binding has nothing remembered from an earlier list, which makes its result the
      // reference.
      animator::BoneBinding fresh;
      Floats expected;
      (tree.*layout.bound)(fresh.Resolve(tree, names), expected);
      EXPECT_EQ(out, expected);
    }
  }
}

TEST(AnimatorNodeTreesExport, SkinningWithTheRowsMatchesGlobalTimesInverseBind) {
  // Two bones along x, the second bent 90 degrees about Z at the joint.
  NodeTrees tree(R"({"upper": {"parentname": "", "localpos": [0, 0, 0]},
                     "lower": {"parentname": "upper", "localpos": [1, 0, 0]}})");
  tree.SetRootMat(kelo::test::Translation(0, 0, -2));
  // A weight of 1 applies the whole turn to the lower bone. The two passes after it must run in
  // this order, because the deltas are computed from the globals and the export reads the deltas.
  tree.LerpLocalMatRotateOnly("lower", glm::mat4_cast(kelo::test::RotationZ(90)), 1.0f);
  tree.LocalMatToGlobalMat();
  tree.GlobalMatToDeltaMat();
  Floats rows;
  tree.GetResult_Mat12({"upper", "lower"}, rows);
  ASSERT_EQ(rows.size(), 24u);

  const glm::vec4 vertex(1.5f, 0.1f, 0.0f, 1.0f);  // rest position near the lower bone
  for (int bone = 0; bone < 2; ++bone) {
    const std::string name = bone == 0 ? "upper" : "lower";
    std::array<float, 3> skinned{};
    for (int r = 0; r < 3; ++r) {
      // Twelve floats a bone and four a row: the second row of the lower bone starts at 12 + 4 =
      // 16.
      const float* row = &rows[size_t(12 * bone + 4 * r)];
      skinned[size_t(r)] = row[0] * vertex.x + row[1] * vertex.y + row[2] * vertex.z + row[3];
    }
    // The same vertex through the stored matrices: the inverse bind takes it into the bone's
    // space, the global matrix puts it back in the posed one.
    const glm::vec4 expected = tree.GetGlobalMat_ByName(name) * tree.GetInvBindMat_ByName(name) * vertex;
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(skinned[size_t(r)], expected[r], 1e-5f) << name;
  }
  // The bent bone carries the vertex around the joint: (1.5, 0.1) to (0.9, 0.5), then down z.
  const float* lower = &rows[12];
  // Seen from the joint at x = 1 the vertex is (0.5, 0.1). The turn makes that (-0.1, 0.5), and
  // adding the joint back gives (0.9, 0.5).
  EXPECT_NEAR(lower[0] * 1.5f + lower[1] * 0.1f + lower[3], 0.9f, 1e-5f);
  EXPECT_NEAR(lower[4] * 1.5f + lower[5] * 0.1f + lower[7], 0.5f, 1e-5f);
  // The vertex has z = 0, so the last value of the third row is its whole depth, the root's -2.
  EXPECT_NEAR(lower[11], -2.0f, 1e-5f);
}

TEST(AnimatorNodeTreesExport, BoneMapRoundTrips) {
  NodeTrees empty;
  // A tree without bones prints as JSON null and not as an empty object.
  EXPECT_EQ(empty.ToBoneMap(), "null");

  NodeTrees tree(AnimatorFixture("skel_local.json").c_str());
  const std::string map = tree.ToBoneMap();
  EXPECT_EQ(map.find(' '), std::string::npos);
  std::vector<std::string> order;
  for (auto& [name, node] : tree.nodes) order.push_back(name);
  // The names sorted by their index must come out in the order in which the tree iterates its
  // nodes.
  EXPECT_EQ(animator::makeIndexNameMap(map.c_str()), order);
  EXPECT_TRUE(animator::checkIndexNameMap(map.c_str(), order));

  const nlohmann::json parsed = nlohmann::json::parse(map);
  ASSERT_EQ(parsed.size(), 8u);
  EXPECT_EQ(parsed["hair_03"]["parentname"], "hair_02");
  EXPECT_EQ(parsed["hips"]["parentname"], "");
  std::vector<int> indices;
  for (const auto& item : parsed.items()) indices.push_back(item.value()["index"].get<int>());
  // JSON keys do not follow the index order, so the indices are sorted before checking that 0 to 7
  // occur once each.
  std::sort(indices.begin(), indices.end());
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Keys print sorted.
  EXPECT_EQ(map.rfind("{\"hair_01\":", 0), 0u) << map;
}

}  // namespace
