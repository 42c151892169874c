// The mesh-data set-up of both generations, native and from script values: what it stores, the
// template points it derives, the doubled brow, and what a second call leaves.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "makeup_fixture.h"
#include "modules/makeup/makeup.h"
#include "script/duk_value.h"

namespace kelo::test {
namespace {

// Points first..last of uv times (w, h).
std::vector<float> Scaled(const std::vector<float>& uv, int first, int last, float w, float h) {
  // Both ends are included, so 22 to 48 gives 27 points, and a last below first gives an empty
  // result. uv must hold at least 2 * last + 2 values. The products are compared exactly, without
  // a tolerance.
  std::vector<float> out;
  for (int p = first; p <= last; ++p) {
    out.push_back(w * uv[size_t(2 * p)]);
    out.push_back(h * uv[size_t(2 * p + 1)]);
  }
  return out;
}

// Points 0 to 74 take the first 150 values, and each further pair makes one template point: 152
// values give point 75 and 160 give points 75 to 79. A single value left over, as with 151 or 153,
// is dropped.
TEST(MakeupMeshData, FaceTemplatePointsAreTheFaceCoordinatesFromPoint75) {
  struct Case {
    size_t values;
    size_t points;
  } cases[] = {{150, 0}, {151, 0}, {152, 1}, {153, 1}, {160, 5}};
  CMakeup& m = *CMakeup::Instance();
  for (const Case& c : cases) {
    MeshArgs args;
    args.faceUv.resize(c.values);
    args.FirstGeneration(m);
    ASSERT_EQ(m.Data().m_faceTemplatePoints.size(), 2 * c.points) << c.values;
    if (c.points > 0) {
      // The last point is 74 + points, because numbering starts at 75: one point means 75 to 75.
      EXPECT_EQ(m.Data().m_faceTemplatePoints, Scaled(args.faceUv, 75, int(74 + c.points), 540, 960)) << c.values;
    }
  }
}

// The first generation chooses between two ranges of eye points by eyeRangeSelect. The second uses
// points 16 to 41 whatever the member says.
TEST(MakeupMeshData, EyeTemplatePointsFollowTheRangeAndTheGeneration) {
  CMakeup& m = *CMakeup::Instance();
  MeshArgs args;
  args.eyeRangeSelect = 0;
  args.FirstGeneration(m);
  EXPECT_EQ(m.Data().m_eyeTemplatePoints, Scaled(args.eyeUv, 22, 48, 300, 200));  // 27 points
  args.eyeRangeSelect = 1;
  args.FirstGeneration(m);
  EXPECT_EQ(m.Data().m_eyeTemplatePoints, Scaled(args.eyeUv, 16, 41, 300, 200));  // 26 points

  args.eyeRangeSelect = 0;  // not a second-generation argument
  args.SecondGeneration(m);
  // 26 points of two values, although eyeRangeSelect is 0, which gave 27 points in the first
  // generation.
  EXPECT_EQ(m.Data().m_eyeTemplatePoints.size(), 52u);
  EXPECT_EQ(m.Data().m_eyeTemplatePoints2, Scaled(args.eyeUv2, 16, 41, 300, 200));
  // The call before filled the fields derived from these arrays. Empty input has to empty them
  // again, not leave the old points behind.
  args.eyeUv2.clear();
  args.browUv2.clear();
  args.SecondGeneration(m);
  EXPECT_TRUE(m.Data().m_eyeTemplatePoints2.empty());
  EXPECT_TRUE(m.Data().m_browTemplatePoints2.empty());
  EXPECT_TRUE(m.Data().m_browUv2.empty());
}

// The input describes one brow of 17 points, or 34 values. The set-up stores it twice in a row and
// repeats the triangles for the second copy with their indices raised by 17.
TEST(MakeupMeshData, OneBrowBecomesTwo) {
  CMakeup& m = *CMakeup::Instance();
  MeshArgs args;
  for (int generation = 1; generation <= 2; ++generation) {
    generation == 1 ? args.FirstGeneration(m) : args.SecondGeneration(m);
    ASSERT_EQ(m.Data().m_browUv.size(), 68u);
    EXPECT_EQ(std::vector<float>(m.Data().m_browUv.begin(), m.Data().m_browUv.begin() + 34), args.browUv);
    EXPECT_EQ(std::vector<float>(m.Data().m_browUv.begin() + 34, m.Data().m_browUv.end()), args.browUv);
    // Triangle 0, 1, 2 becomes 17, 18, 19 in the second copy. Without the shift both triangles
    // would use the first brow's vertices.
    EXPECT_EQ(m.Data().m_browEbo, (std::vector<int>{0, 1, 2, 17, 18, 19}));
    // Taken from points 13 to 16 of the single brow, so doubling the coordinates does not double
    // the template points.
    EXPECT_EQ(m.Data().m_browTemplatePoints, Scaled(args.browUv, 13, 16, 200, 100));
  }
  // Checked after the loop, whose last pass was the second generation, because these fields are
  // filled from arguments of that generation.
  EXPECT_EQ(m.Data().m_browUv2.size(), 68u);
  EXPECT_EQ(m.Data().m_browUvStandard.size(), 68u);
  EXPECT_EQ(std::vector<float>(m.Data().m_browUvStandard.begin() + 34, m.Data().m_browUvStandard.end()),
            args.browUvStandard);
  EXPECT_EQ(m.Data().m_browTemplatePoints2, Scaled(args.browUv2, 13, 16, 200, 100));
}

// The second generation goes first, so its fields hold known values when the first-generation call
// follows.
TEST(MakeupMeshData, AFirstGenerationCallKeepsTheSecondGenerationFields) {
  CMakeup& m = *CMakeup::Instance();
  MeshArgs second;
  second.SecondGeneration(m);
  MeshArgs first;
  // A text of its own marks the fields that this call replaces.
  first.texts[0] = "first v2";
  // If the first generation wrote the second set of eye points, this empty array would wipe them;
  // the 52 values expected below show that it does not.
  first.eyeUv2.clear();
  first.FirstGeneration(m);
  EXPECT_EQ(m.Data().m_vertexShaderV3, "v3");
  EXPECT_EQ(m.Data().m_eyeFragmentShaderV2, "f_eye_color_v2");
  EXPECT_EQ(m.Data().m_browFragmentShaderV2, "f_brow_color_v2");
  EXPECT_EQ(m.Data().m_occlusionFragmentShader, "occu_shader");
  EXPECT_EQ(m.Data().m_lipFragmentShaderNew, "lip_new");
  EXPECT_EQ(m.Data().m_eyeTemplatePoints2.size(), 52u);
  EXPECT_EQ(m.Data().m_faceUvExtraStandard, second.faceUvExtraStandard);
  EXPECT_EQ(m.Data().m_browUv2.size(), 68u);
  EXPECT_EQ(m.Data().m_lipVertexShader, "first v2");  // the first generation's own fields are replaced
  EXPECT_EQ(m.Data().m_browWarpFragmentShader, "f_shader");
}

// The fields belong to one shared renderer, so a set-up that appended instead of replacing would
// grow them from call to call and change the fingerprint.
TEST(MakeupMeshData, ARepeatedCallLeavesTheSameFieldsAndRestoresTheBoundQuad) {
  CMakeup& m = *CMakeup::Instance();
  MeshArgs args;
  for (int generation = 1; generation <= 2; ++generation) {
    auto call = [&] { generation == 1 ? args.FirstGeneration(m) : args.SecondGeneration(m); };
    call();
    const std::string once = Fingerprint(m);
    call();
    EXPECT_EQ(Fingerprint(m), once) << generation;
    // The pipeline leaves the quad's 8 values in both; the set-up brings back 8 and 44 and keeps
    // what is there.
    m.Data().m_boundQuadUv.assign(8, 0.5f);
    // One value too many, so the set-up has to shorten this array to 8, while the other one has to
    // grow from 8 to 44.
    m.Data().m_boundQuadPositions.assign(9, 1.0f);
    call();
    EXPECT_EQ(m.Data().m_boundQuadPositions, std::vector<float>(8, 1.0f));
    ASSERT_EQ(m.Data().m_boundQuadUv.size(), 44u);
    // Value 7 is the last one that was there before and survives the resize; value 8 is the first
    // one added and is zero.
    EXPECT_EQ(m.Data().m_boundQuadUv[7], 0.5f);
    EXPECT_EQ(m.Data().m_boundQuadUv[8], 0.0f);
    EXPECT_EQ(m.Data().m_useLandmarkIndexMap, false);
  }
  // Neither 0 nor 1, to show that a nonzero number switches the map on.
  args.useLandmarkIndexMap = 7;
  args.FirstGeneration(m);
  EXPECT_TRUE(m.Data().m_useLandmarkIndexMap);
  EXPECT_EQ(m.Data().m_landmarkIndexMap, args.landmarkIndexMap);
}

// Sends the same MeshArgs through the script forms of the set-up. Each test has its own script
// heap, while the renderer is a singleton that outlives it.
class MakeupMeshDataScript : public ::testing::Test {
 protected:
  void TearDown() override {
    // The renderer must not keep a value of this heap past it.
    heap.finish();
  }
  DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(heap.get(), text.c_str()); }
  // A script array of the values.
  template <class T>
  DukValue Array(const std::vector<T>& values) {
    // The comma after the last value is harmless: a script array literal ignores one trailing
    // comma, so [1,2,] has length 2. An empty vector gives [].
    std::ostringstream text;
    text << std::setprecision(9) << '[';  // nine digits give every float back exactly
    for (const T& v : values) text << v << ',';
    text << ']';
    return Eval(text.str());
  }
  // A given faceUv replaces the one in the arguments, so a test can pass an array that a vector of
  // floats cannot express. An undefined value means that the array in the arguments is used.
  void Call(const MeshArgs& a, bool second, DukValue faceUv = DukValue()) {
    const auto& t = a.texts;
    const DukValue uv = faceUv.is_undefined() ? Array(a.faceUv) : faceUv;
    if (second) {
      // The same argument list as the other branch, except that this form takes no eyeRangeSelect.
      CMakeup::Instance()->MakeupDataInit2(
          Array(a.quadVertices), Array(a.quadIndices), a.useLandmarkIndexMap, Array(a.landmarkIndexMap),
          Array(a.faceIndex), a.faceImgWidth, a.faceImgHeight, uv, Array(a.faceUv2), Array(a.faceEbo),
          Array(a.eyeUv), Array(a.eyeEbo), a.eyeImgWidth, a.eyeImgHeight, Array(a.eyeInterpolate), t[0], t[1], t[0],
          t[3], t[0], t[4], t[0], t[5], Array(a.browUv), Array(a.browEbo), a.browImgWidth, a.browImgHeight,
          a.browWarpData, Array(a.browWarpEbo), Array(a.browInterpolate), t[6], t[7], t[8]);
    } else {
      CMakeup::Instance()->MakeupDataInit(
          Array(a.quadVertices), Array(a.quadIndices), a.useLandmarkIndexMap, Array(a.landmarkIndexMap),
          Array(a.faceIndex), a.faceImgWidth, a.faceImgHeight, uv, Array(a.faceUv2), Array(a.faceEbo),
          Array(a.eyeUv), Array(a.eyeEbo), a.eyeImgWidth, a.eyeImgHeight, Array(a.eyeInterpolate), t[0], t[1], t[0],
          t[3], t[0], t[4], t[0], t[5], Array(a.browUv), Array(a.browEbo), a.browImgWidth, a.browImgHeight,
          a.browWarpData, Array(a.browWarpEbo), Array(a.browInterpolate), t[6], t[7], t[8], a.eyeRangeSelect);
    }
  }
  DukValue::jscontext heap;
};

TEST_F(MakeupMeshDataScript, ScriptArraysStoreWhatTheNativeFormStores) {
  CMakeup& m = *CMakeup::Instance();
  MeshArgs args;
  args.FirstGeneration(m);
  // Equal fingerprints require every number to survive the trip through script text unchanged.
  const std::string native = Fingerprint(m);
  Call(args, false);
  EXPECT_EQ(Fingerprint(m), native);

  // The first-generation script form of MakeupDataInit2 takes the eye points 16 to 41.
  Call(args, true);
  // 52 values are 26 points. eyeRangeSelect is 0 in these arguments and would give 27 points
  // through MakeupDataInit.
  EXPECT_EQ(m.Data().m_eyeTemplatePoints.size(), 52u);
}

TEST_F(MakeupMeshDataScript, AStringElementRaisesAndNothingChanges) {
  CMakeup& m = *CMakeup::Instance();
  MeshArgs args;
  args.FirstGeneration(m);
  const std::string before = Fingerprint(m);
  // Differs from the stored width, so a set-up that stored its plain numbers before reading the
  // arrays would change the fingerprint although it raised.
  args.faceImgWidth = 1;
  // The bad element stands between two good ones, so the error comes after part of the array has
  // been read.
  EXPECT_THROW(Call(args, false, Eval("[0.5, 'half', 0.25]")), DukErrorException);
  EXPECT_EQ(Fingerprint(m), before);
  // The same in "brow_origin", which is read before anything is stored.
  args.browWarpData = Eval("({brow_origin: [1, 'two']})");
  // The native form can raise too, because it takes the brow warp data as a script value. The
  // changed width is still in the arguments and again must not be stored.
  EXPECT_THROW(args.FirstGeneration(m), DukErrorException);
  EXPECT_EQ(Fingerprint(m), before);
}

// Anything but an object gives an empty origin without raising, and so does an object whose
// brow_origin is absent or a string. The value itself is stored in each case and keeps its type.
TEST_F(MakeupMeshDataScript, OnlyAnObjectIsReadAsBrowWarpData) {
  CMakeup& m = *CMakeup::Instance();
  struct Case {
    const char* value;  // script text; null for a value of no heap
    std::vector<float> origin;
    const char* type;
  } cases[] = {
      {"({brow_origin: [1.5, 2.5]})", {1.5f, 2.5f}, "object"},
      {"({brow_origin: 'abc'})", {}, "object"},
      {"({})", {}, "object"},
      {"undefined", {}, "undefined"},
      {"null", {}, "null"},
      {"42", {}, "number"},
      {nullptr, {}, "undefined"},
  };
  for (const Case& c : cases) {
    MeshArgs args;
    args.browWarpData = c.value ? Eval(c.value) : DukValue();
    // Known content beforehand, so an origin that was emptied can be told from one that was not
    // touched.
    m.Data().m_browOrigin = {7, 7};
    EXPECT_NO_THROW(args.FirstGeneration(m)) << (c.value ? c.value : "no heap");
    EXPECT_EQ(m.Data().m_browOrigin, c.origin) << (c.value ? c.value : "no heap");
    EXPECT_STREQ(m.Data().m_browWarpData.type_name(), c.type);
  }
  // The renderer would otherwise hold on to the last stored value after the test. It is replaced
  // by one of no heap before TearDown ends the heap.
  m.Data().m_browWarpData = DukValue();
}

}  // namespace
}  // namespace kelo::test
