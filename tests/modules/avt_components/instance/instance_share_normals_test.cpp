// Seam vertices of an instance's draw calls: one averaged unit normal and the first draw call's
// position for every copy, the groups matched to draw calls by whole-name patterns, and hidden
// triangles moved behind the drawn index range.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/instance/share_normal_fixture.h"

namespace kelo::test {
namespace {

using Normal = std::vector<int16_t>;

// A quad: vertices authored 10..13, triangles (0,1,2) and (0,2,3).
HandDrawcall Quad(const std::string& name) { return {name, {10, 11, 12, 13}, {0, 1, 2, 0, 2, 3}}; }

// Member lists name authored vertices, while Vertex takes a position inside the draw call:
// authored 5 of head and authored 8 of body both sit at position 1. The normals (1,0,0) and
// (0,1,0) sum to (1,1,0), which is 0.7071 on two axes at unit length; 0.7071 * 32767 = 23169.8 is
// stored as 23169, cut off and not rounded.
TEST(ShareNormals, TwoDrawCallsMeetingAtRightAnglesShareOneNormalAndTheFirstPosition) {
  ShareNormalInstance avatar;
  auto head = avatar.Add({{"head", {4, 5, 6}, {0, 1, 2}}});
  auto body = avatar.Add({{"body", {9, 8, 7}, {0, 1, 2}}});
  SetNormal(Vertex(*head, "head", 1), 32767, 0, 0);
  SetPosition(Vertex(*head, "head", 1), 100, 200, 300);
  SetNormal(Vertex(*body, "body", 1), 0, 32767, 0);
  SetPosition(Vertex(*body, "body", 1), 7, 8, 9);
  avatar.Configure({Group({Member("head", {5}), Member("body", {8})})});
  avatar.instance->UpdateShareNormal();
  EXPECT_EQ(NormalOf(Vertex(*head, "head", 1)), (Normal{23169, 23169, 0}));
  EXPECT_EQ(NormalOf(Vertex(*body, "body", 1)), (Normal{23169, 23169, 0}));
  EXPECT_EQ(PositionOf(Vertex(*head, "head", 1)), (Normal{100, 200, 300}));
  EXPECT_EQ(PositionOf(Vertex(*body, "body", 1)), (Normal{100, 200, 300}));
  // The next frame's blendshapes write their own normals; the pass agrees them again.
  SetNormal(Vertex(*head, "head", 1), 0, 0, 32767);
  // Both copies are set anew, because the first pass overwrote both with the average.
  SetNormal(Vertex(*body, "body", 1), 0, 32767, 0);
  avatar.instance->UpdateShareNormal();
  // The new sum is (0,1,1); anything left over from the first frame's average would show up in x.
  EXPECT_EQ(NormalOf(Vertex(*body, "body", 1)), (Normal{0, 23169, 23169}));
}

// Authored vertex 4 of head is split into three mesh vertices, at positions 3, 7 and 12, so one
// entry in the member's list has to reach all three as well as the body's vertex.
TEST(ShareNormals, EverySplitCopyIsWrittenAndOnlyTheFirstIsSummed) {
  ShareNormalInstance avatar;
  // Thirteen entries make position 12 exist; the other ten vertices are authored as 0 and stay
  // outside the group.
  std::vector<int32_t> authored(13, 0);
  authored[3] = authored[7] = authored[12] = 4;
  auto head = avatar.Add({{"head", authored, {0, 1, 2}}});
  auto body = avatar.Add({{"body", {4}, {0, 0, 0}}});
  SetNormal(Vertex(*head, "head", 3), 32767, 0, 0);
  SetNormal(Vertex(*head, "head", 7), 0, 0, 32767);
  SetNormal(Vertex(*head, "head", 12), 0, 0, -32767);
  SetNormal(Vertex(*body, "body", 0), 0, 32767, 0);
  avatar.Configure({Group({Member("head", {4}), Member("body", {4})})});
  avatar.instance->UpdateShareNormal();
  ASSERT_EQ(avatar.Groups().size(), 1u);
  // The outer list runs along the member's shared vertices, the inner one holds the positions of
  // that vertex's copies.
  EXPECT_EQ(avatar.Groups()[0][0].share_positions, (std::vector<std::vector<int32_t>>{{3, 7, 12}}));
  for (int position : {3, 7, 12}) EXPECT_EQ(NormalOf(Vertex(*head, "head", position)), (Normal{23169, 23169, 0}));
  EXPECT_EQ(NormalOf(Vertex(*body, "body", 0)), (Normal{23169, 23169, 0}));
}

// (1,0,0) + (-1,0,0) has length zero and so no direction to bring to unit length. The pass has to
// skip the write here, as dividing by that length would put meaningless values into both draw
// calls.
TEST(ShareNormals, OpposedNormalsSumToNothingAndAreLeftAsTheyWere) {
  ShareNormalInstance avatar;
  auto a = avatar.Add({Quad("a")});
  auto b = avatar.Add({Quad("b")});
  SetNormal(Vertex(*a, "a", 0), 32767, 0, 0);
  SetNormal(Vertex(*b, "b", 0), -32767, 0, 0);
  avatar.Configure({Group({Member("a", {10}), Member("b", {10})})});
  avatar.instance->UpdateShareNormal();
  EXPECT_EQ(NormalOf(Vertex(*a, "a", 0)), (Normal{32767, 0, 0}));
  EXPECT_EQ(NormalOf(Vertex(*b, "b", 0)), (Normal{-32767, 0, 0}));
}

// One pattern tried against two mesh objects, added in the order first, second. Where several
// names match, the second object beats the first, and a combined name beats a draw call of the
// same object.
struct MatchCase {
  const char* pattern;
  std::vector<std::string> first_drawcalls;
  std::vector<std::string> second_drawcalls;
  // Names entered in the second object's combine groups, with no draw call of that name in its
  // mesh.
  std::vector<std::string> second_combined;
  const char* matched;  // "" for no group
  // Tells the objects apart where the name cannot, as when both have a draw call named hair.
  int object;           // which object the match is of
};

// Plain body must not pick up body_01, so finding the pattern somewhere inside a name is not a
// match. With body_02 in the first object and body_01 in the second the result is body_01: the
// order of the objects decides, not that of the names.
TEST(ShareNormals, PatternsMatchWholeNamesAndTheLastMatchWins) {
  const MatchCase cases[] = {
      {"body", {"body_01"}, {}, {}, "", 0},
      {"body.*", {"body_01"}, {}, {}, "body_01", 0},
      {"body", {"body", "body_01"}, {}, {}, "body", 0},
      {"hair", {"hair"}, {"hair"}, {}, "hair", 1},
      {"body.*", {}, {"body_01"}, {"body_merged"}, "body_merged", 1},
      {"body.*", {"body_02"}, {"body_01"}, {}, "body_01", 1},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    ShareNormalInstance avatar;
    std::vector<std::shared_ptr<Controller::MeshComponentObject>> objects;
    for (const auto* names : {&c.first_drawcalls, &c.second_drawcalls}) {
      std::vector<HandDrawcall> calls;
      for (const std::string& name : *names) calls.push_back(Quad(name));
      objects.push_back(avatar.Add(calls));
    }
    // The key is the combined name and the value lists the draw calls it is made of; patterns are
    // matched against the key too.
    for (const std::string& name : c.second_combined) objects[1]->m_drawcall_combine_groups[name] = {"body_01"};
    // One vertex per member keeps the two lists equally long, without which the group would be
    // left out.
    avatar.Configure({Group({Member(c.pattern, {10}), Member(c.pattern, {11})})});
    // Without a match the whole group is missing, so there is no entry to look at below.
    if (std::string(c.matched).empty()) {
      EXPECT_TRUE(avatar.Groups().empty());
      continue;
    }
    ASSERT_EQ(avatar.Groups().size(), 1u);
    for (const auto& info : avatar.Groups()[0]) {  // one pattern, one draw call
      EXPECT_EQ(info.drawcall_name, c.matched);
      EXPECT_EQ(info.mesh_object, objects[static_cast<size_t>(c.object)]);
    }
  }
}

// Four vertices against three cannot be paired up, and a lone bracket is not a valid regular
// expression. Both groups are left out without stopping the third, which is built.
TEST(ShareNormals, MismatchedAndInvalidGroupsAreLeftOutAndTheRestAreBuilt) {
  ShareNormalInstance avatar;
  auto a = avatar.Add({Quad("a")});
  auto b = avatar.Add({Quad("b")});
  // Entries under a name that no group mentions stand for an earlier configuration. Configure has
  // to clear both maps, or old exclusions and index limits would stay in force.
  a->m_normal_excluded_vertices["old"] = {1};
  b->m_index_count_limits["old"] = 3;
  LogCapture log;
  avatar.Configure({
      Group({Member("a", {10, 11, 12, 13}), Member("b", {10, 11, 12})}),
      Group({Member("(", {10}), Member("b", {10})}),
      Group({Member("a", {10}), Member("b", {11}, {}, {10, 11})}),
  });
  ASSERT_EQ(avatar.Groups().size(), 1u);
  // Built groups are numbered without gaps: index 0 is the third group of the input, recognised by
  // vertex 11.
  EXPECT_EQ(avatar.Groups()[0][1].share_vertex, std::vector<int32_t>{11});
  EXPECT_TRUE(log.Has("UpdateShareNormalInfos: mesh pattern ( is invalid")) << log.text();
  EXPECT_TRUE(a->m_normal_excluded_vertices.empty());
  // The member's fourth argument is stored under the matched draw call's name, as authored numbers
  // and not as positions 0 and 1.
  ASSERT_EQ(b->m_normal_excluded_vertices.count("b"), 1u);
  EXPECT_EQ(b->m_normal_excluded_vertices.at("b"), (std::vector<int>{10, 11}));
  EXPECT_TRUE(b->m_index_count_limits.empty());

  avatar.Configure({});
  EXPECT_TRUE(avatar.Groups().empty());
  EXPECT_TRUE(b->m_normal_excluded_vertices.empty());
}

// A triangle is hidden when all three of its corners are in the hide list. With authored 10, 11,
// 12 at positions 0, 1, 2, triangle (0,1,2) goes and (0,2,3) stays, since position 3 is authored
// 13; hiding 11 alone removes nothing.
struct HideCase {
  const char* name;
  std::vector<uint16_t> indices;
  // Where the leading index range ends, or -1 for a draw call that is not split.
  int32_t split;
  std::vector<int> hide;  // authored
  std::vector<uint16_t> reordered;
  // Number of indices still drawn. In the split case two of three triangles remain, giving 6,
  // while the leading range shrinks from 6 to 3.
  int32_t limit;
  int32_t new_split;
};

TEST(ShareNormals, HiddenTrianglesMoveBehindTheDrawnRange) {
  const HideCase cases[] = {
      {"one of two", {0, 1, 2, 0, 2, 3}, -1, {10, 11, 12}, {0, 2, 3, 0, 1, 2}, 3, -1},
      {"all", {0, 1, 2, 0, 2, 3}, -1, {10, 11, 12, 13}, {0, 1, 2, 0, 2, 3}, 0, -1},
      {"none", {0, 1, 2, 0, 2, 3}, -1, {11}, {0, 1, 2, 0, 2, 3}, 6, -1},
      // The leading range keeps its shown triangles first and its split moves to their end.
      {"split", {0, 1, 2, 0, 2, 3, 1, 2, 3}, 6, {10, 11, 12}, {0, 2, 3, 1, 2, 3, 0, 1, 2}, 6, 3},
      // An index past the vertices is never hidden; nothing is read out of range.
      {"index out of range", {0, 1, 9, 0, 1, 2}, -1, {10, 11, 12}, {0, 1, 9, 0, 1, 2}, 3, -1},
  };
  for (const HideCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShareNormalInstance avatar;
    auto object = avatar.Add({{"a", {10, 11, 12, 13}, c.indices, c.split}});
    kelo::Mesh& mesh = *object->m_draw_mesh;
    mesh.static_ebo = 4242;  // as if drawn before
    // The discard queue is global and may already hold names, so sizes are compared with this one.
    const size_t queued = KeloContext::g_gl_pending_discard_buffer.size();
    // The list of shared vertices is empty: a member may be there just to hide triangles.
    avatar.Configure({Group({Member("a", {}, c.hide)})});
    avatar.instance->UpdateShareNormal();
    EXPECT_EQ(std::vector<uint16_t>(mesh.ebo.begin(), mesh.ebo.end()), c.reordered);
    EXPECT_EQ(object->m_index_count_limits.at("a"), c.limit);
    EXPECT_EQ(mesh.primitives[0].ebo_split, c.new_split);
    // The uploaded buffer holds the old order, so its name is dropped and queued for deletion.
    // This happens even where the order comes out the same, as in the cases "all" and "none".
    EXPECT_EQ(mesh.static_ebo, 0u);
    auto& pending = KeloContext::g_gl_pending_discard_buffer;
    ASSERT_EQ(pending.size(), queued + 1);
    EXPECT_EQ(pending.back(), 4242u);
    // 4242 is an invented name and must not reach a real deletion; taking it off also brings the
    // queue back to its earlier size for the check below.
    pending.pop_back();
    // Prepared once: later frames neither reorder nor release again.
    avatar.instance->UpdateShareNormal();
    EXPECT_EQ(pending.size(), queued);
  }
}

// The index range starts at 1000 in a mesh of six indices. Hiding is given up for this draw call,
// with a log line and no index limit recorded.
TEST(ShareNormals, IndicesOutsideTheMeshHideNothing) {
  ShareNormalInstance avatar;
  auto object = avatar.Add({Quad("a")});
  object->m_draw_mesh->primitives[0].ebo_offset = 1000;
  LogCapture log;
  avatar.Configure({Group({Member("a", {10}, {10, 11, 12})})});
  avatar.instance->UpdateShareNormal();
  EXPECT_TRUE(object->m_index_count_limits.empty());
  EXPECT_TRUE(log.Has("UpdateShareNormal: draw call a has indices outside its mesh")) << log.text();
}

TEST(ShareNormals, ARecombinedMeshIsPreparedAgainAndTheOldOneIsNotTouched) {
  ShareNormalInstance avatar;
  auto a = avatar.Add({Quad("a")});
  auto b = avatar.Add({Quad("b")});
  avatar.Configure({Group({Member("a", {12}), Member("b", {12})})});
  // All normals are still zero, so this pass finds the positions but leaves the vertex data at
  // zero, which the last check relies on.
  avatar.instance->UpdateShareNormal();
  // Holding the old mesh keeps its data readable after the object has moved on to another one.
  const std::shared_ptr<kelo::Mesh> old = b->m_draw_mesh;
  // The draw call now comes second and its vertex elsewhere.
  b->m_draw_mesh = HandMesh({Quad("other"), {"b", {13, 12, 11, 10}, {0, 1, 2}}});
  // Authored 12 is at position 2 in a, but at position 1 in the new b; a position kept from the
  // old mesh would hit the wrong vertex.
  SetNormal(Vertex(*a, "a", 2), 32767, 0, 0);
  SetNormal(Vertex(*b, "b", 1), 0, 32767, 0);
  avatar.instance->UpdateShareNormal();
  EXPECT_EQ(NormalOf(Vertex(*b, "b", 1)), (Normal{23169, 23169, 0}));
  // This draw call has an authored 12 as well, but the group does not name it.
  EXPECT_EQ(NormalOf(Vertex(*b, "other", 2)), (Normal{0, 0, 0}));
  EXPECT_EQ(avatar.Groups()[0][1].share_positions, (std::vector<std::vector<int32_t>>{{1}}));
  const std::vector<int16_t> untouched(old->dyn_work.begin(), old->dyn_work.end());
  EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](int16_t v) { return v == 0; }));
}

TEST(ShareNormals, AMissingDrawCallTakesNoPart) {
  ShareNormalInstance avatar;
  auto a = avatar.Add({Quad("a")});
  auto b = avatar.Add({Quad("b")});
  b->m_drawcall_combine_groups["b_merged"] = {"b"};  // matched by name, not made yet
  SetNormal(Vertex(*a, "a", 0), 32767, 0, 0);
  // The pattern needs the underscore, so it passes over the existing draw call b and finds just
  // the combined name.
  avatar.Configure({Group({Member("a", {10}), Member("b_.*", {10})})});
  avatar.instance->UpdateShareNormal();
  EXPECT_EQ(avatar.Groups()[0][1].drawcall_name, "b_merged");
  // The member stays in its group with a null primitive, which code walking the groups has to
  // expect. The remaining normal is averaged with nothing and keeps its value.
  EXPECT_EQ(avatar.Groups()[0][1].primitive, nullptr);
  EXPECT_EQ(NormalOf(Vertex(*a, "a", 0)), (Normal{32767, 0, 0}));
}

}  // namespace
}  // namespace kelo::test
