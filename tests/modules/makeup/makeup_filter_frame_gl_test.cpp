// A makeup item through the public render call on the 3.3 compatibility and core contexts: a
// package of UV files, shaders and one face texture, a stand-in 239-point face, and one frame
// whose face shader paints the face in the item's colour while every other pixel stays the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "makeup_pipeline2_fixture.h"
#include "modules/makeup/makeup.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

constexpr int kSize = kFace2Size;

template <class T>
std::vector<T> Slice(const std::vector<T>& v, size_t from, size_t n) {
  return std::vector<T>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(from + n));
}

// The three UV files of the second-generation fixture mesh; the eye lists hold one eye.
PackageEntries MakeupPackage(const std::string& script) {
  const MeshArgs a = SecondGenArgs(DukValue());
  const std::vector<float> eye = Slice(a.eyeUv, 0, a.eyeUv.size() / 2);
  const std::vector<int> eyeTriangles = Slice(a.eyeEbo, 0, a.eyeEbo.size() / 2);
  nlohmann::json uv = {{"brow_uv_new", a.browUv},         {"brow_triangle_new", a.browEbo},
                       {"uv_new", eye},                    {"triangle_new", eyeTriangles},
                       {"triangle_new2", eyeTriangles},    {"face_uv", a.faceUv},
                       {"face_uv2", a.faceUv2},            {"face_uv3_extra", a.faceUv2},
                       {"face_ebo3", a.faceEbo},           {"face_ebo4_extra", a.faceEbo},
                       {"face_interpolate", nlohmann::json::array()},
                       {"eye_interpolate", a.eyeInterpolate},
                       {"brow_interpolate", a.browInterpolate},
                       {"face_img_width", a.faceImgWidth}, {"face_img_height", a.faceImgHeight},
                       {"face_index", a.faceIndex}};
  nlohmann::json v2 = uv;
  v2["brow_uv_new_standard"] = a.browUvStandard;
  v2["uv_new_standard"] = eye;
  v2["face_uv_extra_standard"] = a.faceUvExtraStandard;
  const std::string paint =
      "void main(){ vec4 s = texture2D(tex, stf); gl_FragColor = (uv.x + uv.y > 0.0) ? makeup_color1 : s; }";
  return {{"script.js", script},
          {"uv.json", uv.dump()},
          {"uv_v2.json", v2.dump()},
          {"v2.glsl", kVertex2},
          {"v3.glsl", kVertex3},
          {"f_face_color.glsl", paint},
          {"zhuangrong_fd.png", SolidImage(4, 4, 0xFFFFFFFFu)}};
}

// The item: a controller loaded at creation with the fixture's brow object, its landmarks from the
// face's 239 points.
std::string MakeupScript() {
  return "(function () {\n"
         "  var mc = new MakeUpController();\n"
         "  var brow = " + BrowWarpObjectText() + ";\n"
         "  brow.ebo_final = [0, 1, 13, 1, 2, 14];\n"
         "  var loaded = mc.LoadResource(brow, brow);\n"
         "  mc.SetParamDV('makeup_blusher_color', [0.2, 0.4, 0.8, 1.0]);\n"
         "  return {\n"
         "    aitype: 256, loaded: loaded,\n"
         "    SetParam: function (k, v) { return mc.SetParamD(k, v); },\n"
         "    GetParam: function (k) { return k == 'loaded' ? this.loaded : 0; },\n"
         "    MakeupFilter: function (face) {\n"
         "      var r = Vantelisk.GetFaceLandmarksResult(32768, face.face_ord);\n"
         "      var l = r && r[0] ? r[0].landmarks : [];\n"
         "      return mc.MakeupFilter({landmarks: l, landmarks_origin: l, w: face.w, h: face.h, w_dd: face.w,\n"
         "                              h_dd: face.h, face_ord: face.face_ord, rotation: face.rotation});\n"
         "    }\n"
         "  };\n"
         "})()";
}

template <class Base>
class MakeupItemFrame : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
    const std::vector<float> face = SecondGenFace(kSize);
    std::vector<float> first75(face.begin(), face.begin() + 150);
    const nlohmann::json faces = nlohmann::json::array(
        {{{"rect", {40, 40, 180, 200}}, {"score", 0.9}, {"track_id", 1}, {"landmarks", first75},
          {"dense_landmarks", face}}});
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", faces}}}}});
    ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bytes));
  }
  void TearDown() override {
    DropStandInFaces();
    ReleaseLibraryGL();
    Base::TearDown();
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(MakeupItemFrame, Contexts);

TYPED_TEST(MakeupItemFrame, TheFaceTakesTheItemColourAndTheRestStaysTheInput) {
  const int item = CreateItem(MakeupPackage(MakeupScript()));
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Gradient(kSize, kSize);
  const std::vector<uint8_t> out = RenderRgba(input, kSize, kSize, {item});
  auto at = [&](const std::vector<uint8_t>& p, int x, int y) {
    const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
    return Rgba{p[i], p[i + 1], p[i + 2], p[i + 3]};
  };
  // The face's middle (point 64 at 0.5, 0.66 of the frame) is painted.
  const Rgba painted = at(out, kSize / 2, int(0.6f * kSize));
  EXPECT_NEAR(painted[0], 51, 1);
  EXPECT_NEAR(painted[1], 102, 1);
  EXPECT_NEAR(painted[2], 204, 1);
  // Outside the face every pixel is the input's.
  size_t changedOutside = 0, changedInside = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool far = x < 8 || x >= kSize - 8 || y < 8;
      if (at(out, x, y) == at(input, x, y)) continue;
      (far ? changedOutside : changedInside) += 1;
    }
  EXPECT_EQ(changedOutside, 0u);
  EXPECT_GT(changedInside, size_t(kSize * kSize / 20));

  // With the makeup off the whole frame is the input.
  EXPECT_EQ(vkItemSetParamd(item, "is_makeup_on", 0), 1);
  EXPECT_EQ(RenderRgba(input, kSize, kSize, {item}, 0x1F0, 2), input);
  vkDestroyItem(item);
}

}  // namespace
}  // namespace kelo::test
