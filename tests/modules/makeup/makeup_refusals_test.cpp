// Short and out-of-range input to every operation of the renderer's first part: each is refused
// with a log line before it reads outside an array, and leaves the renderer's fields, the
// context's techniques and targets and the managed buffers as they were. No GL context exists
// here, so an operation that reached GL would crash; run under ASan it also shows no read
// outside an array.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_buffer.h"
#include "core/kelo_context.h"
#include "makeup_fixture.h"
#include "modules/makeup/makeup.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using UniformMaps = std::vector<std::map<std::string, std::vector<float>>>;

// Each case starts from arguments meant to be accepted, spoils them through a small change
// function and checks that the call fails without side effects. The argument structs hold those
// values and forward them to the shared CMakeup instance, while Mask, Layer and MeshSetUp wrap a
// change into a callable for the table. The test first fills the instance with a good mesh set-up,
// so a refusal that cleared or overwrote something would show. One loop then takes a snapshot,
// runs the case and compares. The table and the script helpers capture locals by reference, so the
// cases must run inside the test body.
struct Refusal {
  std::string name;
  std::function<bool()> refused;  // true when the call gave its failure result
};

// Mask arguments that would draw: 75 landmarks, 7 template points, 80 template coordinates,
// 109 standard coordinates and indices below 109.
struct MaskArgs {
  // Two landmarks more than the 73 that the constructor copies into the template coordinates; the
  // refused case cuts the list to 144 values, 72 points.
  std::vector<float> landmarks = Face(Pose::kFrontal, 75);
  std::vector<float> templatePoints, templateUV, standardUV;
  // 108 is the last vertex the mask accepts here; the cases that append 109 go one past it.
  std::vector<unsigned short> indices = {0, 7, 14, 73, 75, 108};
  // The constructor divides by the same 256 to turn pixel positions into template coordinates, so
  // change both together.
  float frameWidth = 256, frameHeight = 256, templateWidth = 256, templateHeight = 256;
  int maskWidth = 64, maskHeight = 64;
  // One map for each pass: an empty list is refused, and so is a single map once secondPass is
  // set.
  UniformMaps uniforms = {{}, {}};
  bool secondPass = false;
  // A float, not a bool: cases set 0.6 and 1 to bring the standard coordinates into use, so that a
  // wrong count for that mode is what gets refused.
  float useStandardUV = 0.0f;
  // Runs after the default member values are in place, which the loops rely on because they read
  // landmarks. The coordinate list must hold one pair for each of the 73 landmarks and then one
  // for each template point, in that order: 146 + 14 = 160 values, or 80 points.
  MaskArgs() {
    // Points run from (100, 40) to (130, 58), all distinct, seven pairs in a flat list.
    for (int i = 0; i < 7; ++i) templatePoints.insert(templatePoints.end(), {100.0f + 5 * i, 40.0f + 3 * i});
    for (size_t i = 0; i < 2 * 73; ++i) templateUV.push_back(landmarks[i] / 256);
    for (float v : templatePoints) templateUV.push_back(v / 256);
    standardUV.assign(2 * 109, 0.5f);
  }
  // Returns 0 on refusal, which is the value Mask tests for.
  unsigned V2() const {
    return CMakeup::Instance()->DrawFaceMaskV2(landmarks, templatePoints, templateUV, standardUV, indices, frameWidth,
                                               frameHeight, templateWidth, templateHeight, maskWidth, maskHeight, 0,
                                               "f", "v", "f2", uniforms, 0, secondPass, useStandardUV, 1, false);
  }
  // Takes no secondPass, so a change to that field has no effect through this call. The target is
  // a parameter so that one case can pass an empty name.
  unsigned Named(const std::string& target = "mask_target") const {
    return CMakeup::Instance()->DrawFaceMaskV2ForRttName(
        landmarks, templatePoints, templateUV, standardUV, indices, frameWidth, frameHeight, templateWidth,
        templateHeight, maskWidth, maskHeight, 0, "f", "v", "f2", uniforms, target, useStandardUV, 1);
  }
};

// The arguments are built when the case runs, not when the table is built, so no change leaks into
// another case. The change is captured by value because the returned function outlives the
// parameter.
template <class F>
std::function<bool()> Mask(F change, bool named = false) {
  return [change, named] {
    MaskArgs a;
    change(a);
    return (named ? a.Named() : a.V2()) == 0;
  };
}

// Layer-geometry arguments of a layer that places: three landmarks of the eye block, anchors 0
// and 1, three template points.
struct LayerArgs {
  // Three indices gather three points, so anchors 0 to 2 exist and anchorB = 3 is the first one
  // refused. The second form wants one reference for each template point; the case with references
  // {0, 4, 5} also grows anchorUVs to 12 values, six points, so that the coordinate length cannot
  // be what refuses it.
  std::vector<int> indices = {0, 5, 11}, references = {0, 1, 2}, midpoints = {0, 1};
  // Flat x, y pairs. Cut to three values, anchorUVs still holds point 0 but only the x of point 1,
  // which anchorB needs. Likewise 173 landmark values hold points 0 to 85 and only the x of point
  // 86, so checking the x alone would let the missing y through.
  std::vector<float> landmarks = Face(Pose::kFrontal), anchorUVs = {0.2f, 0.3f, 0.4f, 0.3f, 0.3f, 0.5f},
                     templ = {10, 20, 30, 40, 50, 60};
  int anchorA = 0, anchorB = 1, blockOffset = 0, useMap = 0;
  // Uses midpoints but not references, so cases about references must go through Second.
  std::vector<float> First() const {
    return CMakeup::Instance()->CalcPointsWithIndex(indices, landmarks, anchorA, anchorB, anchorUVs, templ, midpoints,
                                                    0, 1, 1.0f, blockOffset, 300, 200, useMap);
  }
  // Uses references but not midpoints, the reverse of First.
  std::vector<float> Second() const {
    return CMakeup::Instance()->CalcPointsWithIndexNew(indices, references, landmarks, anchorA, anchorB, anchorUVs,
                                                       templ, -1, 0.0f, blockOffset, 300, 200, useMap, 1.0f);
  }
};

// Both forms report failure as an empty vector, so one test serves either; the flag picks the
// form.
template <class F>
std::function<bool()> Layer(F change, bool second = false) {
  return [change, second] {
    LayerArgs a;
    change(a);
    return (second ? a.Second() : a.First()).empty();
  };
}

// With a constant true result, these cases are judged by the unchanged fingerprint and the log
// line alone. The lengths sit just under what is read: points 22 to 48 need 2 * 49 = 98 values, so
// 97 lacks the last y, and points up to 41 need 84, so 83 does.
template <class F>
std::function<bool()> MeshSetUp(F change, bool second = false) {
  return [change, second] {
    MeshArgs a;
    change(a);
    second ? a.SecondGeneration(*CMakeup::Instance()) : a.FirstGeneration(*CMakeup::Instance());
    return true;  // the set-up reports nothing; the fingerprint shows what it did
  };
}

// Cases that change two fields do so to leave a single fault: six template points also trim the
// coordinates to 158 values, 2 * (73 + 6), so the two lists still agree and only the point count
// is wrong.
TEST(MakeupRefusals, ShortAndOutOfRangeInputChangesNothing) {
  CMakeup& m = *CMakeup::Instance();
  MeshArgs good;
  good.SecondGeneration(m);
  // Set before any snapshot, because the layer case with useMap = 1 looks up index 150 in this map
  // and must find it too short.
  m.Data().m_landmarkIndexMap = SwapPermutation();
  {
    // Shows that unchanged arguments are accepted by both forms, so a refusal in the table comes
    // from the change. Masks get no such check, since one that passed would go on to draw.
    const LayerArgs layer;
    ASSERT_FALSE(layer.First().empty());
    ASSERT_FALSE(layer.Second().empty());
  }
  // Every script value is evaluated on this heap, so it has to stay alive until the last case has
  // run.
  DukValue::jscontext heap;
  const auto eval = [&heap](const char* text) { return dukglue_peval<DukValue>(heap.get(), text); };
  // Parameters are source texts for landmarks, template points, coordinates and indices, evaluated
  // afresh on each call; a result of 0 counts as refused.
  const auto script = [&](const char* L, const char* P, const char* U, const char* I, float W, float H, float TW,
                          float TH, const char* uniforms) {
    return m.DrawFaceMask(eval(L), eval(P), eval(U), eval(I), W, H, TW, TH, 0, "f", "v", eval(uniforms)) == 0;
  };
  // 73 landmarks and their own 73 coordinates: a mask that would draw.
  std::string L73 = "(function(){var a=[];for(var i=0;i<146;i++)a.push(20+i%7*30+i);return a;})()";
  // 146 values give 73 pairs, enough only while the template point list is empty: with "[5,6]"
  // there are 74 vertices and the list is one pair short. The doubled mesh has 2 * 73 = 146
  // vertices, so index 146 is the first one outside.
  std::string U73 = "(function(){var a=[];for(var i=0;i<146;i++)a.push((i%9)/9);return a;})()";

  const Refusal cases[] = {
      // Mesh data set-up: lists too short for the points the set-up reads.
      {"eye coordinates of 97 values for the points 22 to 48", MeshSetUp([](MeshArgs& a) { a.eyeUv.resize(97); })},
      {"eye coordinates of 83 values for the points 16 to 41",
       MeshSetUp([](MeshArgs& a) { a.eyeUv.resize(83), a.eyeRangeSelect = 1; })},
      {"second generation, eye coordinates of 83 values", MeshSetUp([](MeshArgs& a) { a.eyeUv.resize(83); }, true)},
      {"second eye coordinates of 10 values", MeshSetUp([](MeshArgs& a) { a.eyeUv2.resize(10); }, true)},
      {"no brow", MeshSetUp([](MeshArgs& a) { a.browUv.clear(); })},
      {"a brow of 16 points", MeshSetUp([](MeshArgs& a) { a.browUv.resize(32); })},
      {"a brow of 18 points", MeshSetUp([](MeshArgs& a) { a.browUv.resize(36); })},
      {"a second brow of 10 points", MeshSetUp([](MeshArgs& a) { a.browUv2.resize(20); }, true)},
      {"a standard brow of one point", MeshSetUp([](MeshArgs& a) { a.browUvStandard.resize(2); }, true)},
      // Layer geometry.
      {"a landmark past the array", Layer([](LayerArgs& a) { a.indices = {0, 5, 200}; })},
      {"a landmark before the array", Layer([](LayerArgs& a) { a.blockOffset = -80; })},
      {"a short landmark array", Layer([](LayerArgs& a) { a.landmarks.resize(2 * 80); })},
      {"an odd landmark array cut inside point 86", Layer([](LayerArgs& a) { a.landmarks.resize(173); })},
      {"the index map, when used, shorter than the numbers",
       Layer([](LayerArgs& a) { a.useMap = 1, a.indices = {0, 5, 150}; })},
      {"an anchor past the gathered points", Layer([](LayerArgs& a) { a.anchorB = 3; })},
      {"a negative anchor", Layer([](LayerArgs& a) { a.anchorA = -1; })},
      {"an anchor past the template coordinates", Layer([](LayerArgs& a) { a.anchorUVs.resize(3); })},
      {"a midpoint of a point not built", Layer([](LayerArgs& a) { a.midpoints = {0, 6}; })},
      {"a negative midpoint", Layer([](LayerArgs& a) { a.midpoints = {-1, 0}; })},
      {"coincident anchors (a collapsed face)", Layer([](LayerArgs& a) { a.landmarks = Face(Pose::kDegenerate); })},
      {"second form, a landmark past the array", Layer([](LayerArgs& a) { a.indices = {0, 300}; }, true)},
      {"second form, fewer references than template points",
       Layer([](LayerArgs& a) { a.references = {0, 1}; }, true)},
      {"second form, a reference to a point not placed yet",
       Layer([](LayerArgs& a) { a.references = {0, 4, 5}, a.anchorUVs.resize(12, 0.5f); }, true)},
      {"second form, a reference past the template coordinates",
       Layer([](LayerArgs& a) { a.references = {0, 1, 3}; }, true)},
      {"second form, coincident anchors", Layer([](LayerArgs& a) { a.landmarks = Face(Pose::kDegenerate); }, true)},
      {"one-point placement of a one-value point",
       [] { return CalcPosWithAngle({1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, 0, 1, 0, 1).empty(); }},
      // Face-region masks.
      {"72 landmarks", Mask([](MaskArgs& a) { a.landmarks.resize(144); })},
      {"6 template points", Mask([](MaskArgs& a) { a.templatePoints.resize(12), a.templateUV.resize(158); })},
      {"an odd template point list", Mask([](MaskArgs& a) { a.templatePoints.push_back(1); })},
      {"template coordinates of 79 points", Mask([](MaskArgs& a) { a.templateUV.resize(158); })},
      {"template coordinates of 81 points", Mask([](MaskArgs& a) { a.templateUV.resize(162, 0.5f); })},
      {"standard coordinates of 108 points",
       Mask([](MaskArgs& a) { a.useStandardUV = 0.6f, a.standardUV.resize(216); })},
      {"26 template coordinates with the standard set",
       Mask([](MaskArgs& a) { a.useStandardUV = 1, a.templateUV.resize(52); })},
      {"an index of vertex 109", Mask([](MaskArgs& a) { a.indices.push_back(109); })},
      {"a frame of width 0", Mask([](MaskArgs& a) { a.frameWidth = 0; })},
      {"a template of height -1", Mask([](MaskArgs& a) { a.templateHeight = -1; })},
      {"a mask of width 0", Mask([](MaskArgs& a) { a.maskWidth = 0; })},
      {"no uniform map", Mask([](MaskArgs& a) { a.uniforms.clear(); })},
      {"a second pass with one uniform map", Mask([](MaskArgs& a) { a.secondPass = true, a.uniforms.resize(1); })},
      {"coincident anchors", Mask([](MaskArgs& a) { a.landmarks = Face(Pose::kDegenerate, 75); })},
      {"named target: no name", [] { return MaskArgs().Named("") == 0; }},
      {"named target: an index of vertex 109 without extra landmarks",
       Mask([](MaskArgs& a) { a.indices.push_back(109); }, true)},
      {"named target: a mask of height -3", Mask([](MaskArgs& a) { a.maskHeight = -3; }, true)},
      // The script face mask.
      {"script mask: undefined uniforms", [&] { return script(L73.c_str(), "[]", U73.c_str(), "[0,1,2]", 64, 64, 64, 64, "undefined"); }},
      {"script mask: width 0", [&] { return script(L73.c_str(), "[]", U73.c_str(), "[0,1,2]", 0, 64, 64, 64, "({})"); }},
      {"script mask: template height -1",
       [&] { return script(L73.c_str(), "[]", U73.c_str(), "[0,1,2]", 64, 64, 64, -1, "({})"); }},
      {"script mask: 72 landmarks", [&] { return script("[1,2,3]", "[]", U73.c_str(), "[0,1,2]", 64, 64, 64, 64, "({})"); }},
      {"script mask: coordinates short of one pair a vertex",
       [&] { return script(L73.c_str(), "[5,6]", U73.c_str(), "[0,1,2]", 64, 64, 64, 64, "({})"); }},
      {"script mask: an odd template point list",
       [&] { return script(L73.c_str(), "[5]", U73.c_str(), "[0,1,2]", 64, 64, 64, 64, "({})"); }},
      {"script mask: an index past the doubled mesh",
       [&] { return script(L73.c_str(), "[]", U73.c_str(), "[0,1,146]", 64, 64, 64, 64, "({})"); }},
      {"script mask: coincident anchors",
       [&] { return script("(function(){var a=[];for(var i=0;i<146;i++)a.push(5);return a;})()", "[1,2]",
                           "(function(){var a=[];for(var i=0;i<148;i++)a.push(0.5);return a;})()", "[0,1,2]", 64,
                           64, 64, 64, "({})"); }},
  };

  LogCapture log;
  for (const Refusal& c : cases) {
    // Taken again for each case, so a case that does change something fails on its own and does
    // not make the later ones fail too.
    const std::string fields = Fingerprint(m);
    const size_t techniques = g_context.m_techniques.size(), targets = g_context.m_rtts.size();
    const size_t buffers = GLBuffer::managed_vbos_.size() + GLBuffer::managed_ebos_.size();
    // Without this, a line logged by an earlier case would satisfy the log check of a silent one.
    log.Clear();
    // The call itself happens here, between the snapshot and the comparisons. EXPECT rather than
    // ASSERT lets the remaining cases run after a failure, and the name tells which one it was.
    EXPECT_TRUE(c.refused()) << c.name;
    EXPECT_EQ(Fingerprint(m), fields) << c.name;
    EXPECT_EQ(g_context.m_techniques.size(), techniques) << c.name;
    EXPECT_EQ(g_context.m_rtts.size(), targets) << c.name;
    EXPECT_EQ(GLBuffer::managed_vbos_.size() + GLBuffer::managed_ebos_.size(), buffers) << c.name;
    // Only the presence of a message is checked, so its wording can change freely.
    EXPECT_FALSE(log.text().empty()) << c.name << ": no log line";
  }
  // Comes after the loop because the script cases evaluate their arguments while it runs.
  heap.finish();
}

}  // namespace
}  // namespace kelo::test
