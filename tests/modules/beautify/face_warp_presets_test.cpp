// The face-shape warp snippet without GL: the preset a "face_shape" queues, its uniforms for the
// frame and the face, the fade-in over the first frames, and one snippet per id in a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/face_warp_presets.h"
#include "modules/global/passes/image_filter_state.h"
#include "tests/modules/beautify/warp_face.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

using facewarp::FaceShapeSnippet;
using facewarp::FaceShapeUniforms;
using Floats = std::map<std::string, std::vector<float>>;
using Param = BeautificationController::BeautificationParam;

// Counts names made of p and a digit, so p_chin is left out. The cast keeps isdigit defined where
// char is signed and negative.
int CountPointUniforms(const Floats& map) {
  int n = 0;
  for (const auto& [name, v] : map)
    if (name.size() > 1 && name[0] == 'p' && std::isdigit(static_cast<unsigned char>(name[1]))) ++n;
  return n;
}

TEST(FaceShapePresets, PresetChoiceAndFrameUniforms) {
  const std::vector<float> face = FrontalFace();
  Param p;
  p.face_shape = 1;
  p.is_cpu_warp = 1.f;
  FaceShapeSnippet s;
  Floats m;
  ASSERT_TRUE(FaceShapeUniforms(p, face, 1280, 720, 1.f, s, m));
  EXPECT_STREQ(s.shader_key, "s_lumora_wanghong_shader_cpu");
  EXPECT_STREQ(s.entry, "shader_main_wanghong");
  EXPECT_STREQ(s.id, "shader_main_wanghong_cpu");
  // The frame size in thousands of pixels: 1280 / 1000 and 720 / 1000.
  EXPECT_FLOAT_EQ(m.at("xy_a")[0], 1.28f);
  EXPECT_FLOAT_EQ(m.at("xy_a")[1], 0.72f);
  EXPECT_FLOAT_EQ(m.at("image_ratio_to_std_size_inv")[0], 1.f);
  EXPECT_FLOAT_EQ(m.at("face_warp_type")[0], 1.f);
  // face[14] is the x of point 7, divided by the frame's width.
  EXPECT_FLOAT_EQ(m.at("p_chin")[0], face[14] / 1280.f);

  // Emptied so that the next lookup can only find a value written by the 640x480 call. There the
  // ratio is 720 / 480 = 1.5, taken from the heights; the widths would give 2.
  m.clear();
  ASSERT_TRUE(FaceShapeUniforms(p, face, 640, 480, 1.f, s, m));
  EXPECT_FLOAT_EQ(m.at("image_ratio_to_std_size_inv")[0], 1.5f);

  // Exactly 0.5 is the GPU variant.
  p.is_cpu_warp = 0.5f;
  ASSERT_TRUE(FaceShapeUniforms(p, face, 1280, 720, 1.f, s, m));
  EXPECT_STREQ(s.shader_key, "s_lumora_wanghong_shader");
  EXPECT_STREQ(s.id, "shader_main_wanghong");

  // These shapes have no preset, so the call reports false and nothing is to be queued.
  for (int shape : {-2, -3, -4, 9}) {
    p.face_shape = shape;
    EXPECT_FALSE(FaceShapeUniforms(p, face, 1280, 720, 1.f, s, m)) << shape;
  }
  // The shape is valid again, so the zero level is the only reason left for the refusal; the level
  // is then restored before the frame size and the point count are tried.
  p.face_shape = 1;
  p.face_shape_level = 0.f;
  EXPECT_FALSE(FaceShapeUniforms(p, face, 1280, 720, 1.f, s, m));
  p.face_shape_level = 1.f;
  EXPECT_FALSE(FaceShapeUniforms(p, face, 0, 720, 1.f, s, m)) << "no frame";
  // 148 floats are 74 points, one fewer than the 75 that a face has here.
  EXPECT_FALSE(FaceShapeUniforms(p, std::vector<float>(148, 1.f), 1280, 720, 1.f, s, m)) << "74 points";
}

TEST(FaceShapePresets, LandmarkPresetsSendTheirPointsAndIntensities) {
  const std::vector<float> face = FrontalFace();
  Param p;
  FaceShapeSnippet s;
  Floats m;
  p.face_shape = -5;
  p.is_cpu_warp = 0.f;
  p.cheek_thinning = 0.4f;
  // The 0.5 is the fade factor, which scales the intensities together with 1.65: cheek thinning
  // 0.4 becomes 0.4 * 0.5 * 1.65 = 0.33.
  ASSERT_TRUE(FaceShapeUniforms(p, face, 1280, 720, 0.5f, s, m));
  EXPECT_STREQ(s.shader_key, "s_face_warp_shader2");
  EXPECT_EQ(CountPointUniforms(m), 21);
  EXPECT_FLOAT_EQ(m.at("g_intensity_face")[0], 0.4f * 0.5f * 1.65f);
  // This slider rests at 0.5 and the fade leaves that value alone; the lip thickness below is
  // scaled by fade and gain, so its 0.5 becomes 0.4125.
  EXPECT_FLOAT_EQ(m.at("g_intensity_chin_v2")[0], 0.5f) << "centred at rest";
  EXPECT_FLOAT_EQ(m.at("g_intensity_lip_thick")[0], 0.5f * 0.5f * 1.65f);
  EXPECT_FLOAT_EQ(m.at("standardLength")[0], 0.1f);
  EXPECT_FLOAT_EQ(m.at("face_warp_type")[0], -5.f);
  EXPECT_EQ(m.count("g_intensity_nose"), 0u);

  m.clear();
  p.face_shape = -1;
  ASSERT_TRUE(FaceShapeUniforms(p, face, 1280, 720, 1.f, s, m));
  EXPECT_STREQ(s.shader_key, "s_adjust_warp_shader_update_forNN");
  EXPECT_STREQ(s.id, "shader_main_shader_now");
  EXPECT_EQ(CountPointUniforms(m), 59);
  // The aspect ratio 1280 / 720. Coordinates of this preset are divided by the height, x included,
  // which is why xmin below is checked against xmin / 720.
  EXPECT_FLOAT_EQ(m.at("dims")[0], 1.7777778f);
  EXPECT_EQ(m.count("is_cpu_warp"), 0u);
  EXPECT_EQ(m.count("g_intensity_cheekbones"), 0u);
  // The face box reaches 1.3 S beyond the outermost points.
  float xmin = 1e9f;
  for (int k = 0; k < 75; ++k) xmin = std::min(xmin, face[2 * size_t(k)]);
  // With S = 0.1 the box reaches 1.3 * 0.1 = 0.13 past the leftmost point.
  EXPECT_NEAR(m.at("xmin")[0], xmin / 720.f - 0.13f, 1e-6f);
  EXPECT_NEAR(m.at("vDirection")[1], 1.f, 1e-6f);

  // Without this the 59 point uniforms of the GPU call could still be in the map and spoil the
  // count of 0 for the CPU variant.
  m.clear();
  p.is_cpu_warp = 1.f;
  ASSERT_TRUE(FaceShapeUniforms(p, face, 1280, 720, 1.f, s, m));
  EXPECT_STREQ(s.id, "shader_main_shader_now_cpu");
  EXPECT_EQ(CountPointUniforms(m), 0);
  EXPECT_EQ(m.count("g_intensity_cheekbones"), 1u);
  EXPECT_FLOAT_EQ(m.at("face_warp_type")[0], -1.f);
}

TEST(FaceShapePresets, DegenerateFacesStayFinite) {
  Param p;
  FaceShapeSnippet s;
  // All distances between the points are zero here, so a plain division by a face length would
  // give infinity or NaN and pass it on to the shader.
  const std::vector<float> flat(150, 100.f);  // every point in one place
  for (int shape : {0, -5, -1}) {
    // A fresh map per shape, so a value that is not finite is reported under the shape that wrote
    // it.
    Floats m;
    p.face_shape = shape;
    p.is_cpu_warp = 0.f;
    ASSERT_TRUE(FaceShapeUniforms(p, flat, 1280, 720, 1.f, s, m));
    for (const auto& [name, values] : m)
      for (float v : values) EXPECT_TRUE(std::isfinite(v)) << shape << " " << name;
  }
}

TEST(FaceShapePresets, FadeInOverTheFirstFrames) {
  // The table carries the fade from call to call, keyed by face index. Each call in the loop names
  // the frame after the last one, so the factor climbs by a tenth: 0.3 at frame 3, 1 at frame 10,
  // and it stays at 1 for frames 11 and 12.
  std::unordered_map<int, std::pair<int, int>> table;
  for (int frame = 1; frame <= 12; ++frame)
    EXPECT_FLOAT_EQ(facewarp::FadeFactor(table, 0, frame, 10.f), std::min(1.f, frame / 10.f)) << frame;
  // A missed frame starts again; a second call within one frame restarts too.
  EXPECT_FLOAT_EQ(facewarp::FadeFactor(table, 0, 14, 10.f), 0.1f);
  EXPECT_FLOAT_EQ(facewarp::FadeFactor(table, 0, 14, 10.f), 0.1f);
  EXPECT_FLOAT_EQ(facewarp::FadeFactor(table, 0, 15, 10.f), 0.2f);
  EXPECT_FLOAT_EQ(facewarp::FadeFactor(table, 1, 15, 10.f), 0.1f) << "by face index";
  // Face 5 has no entry yet, so if a fade length of 0.5 were to store one the size would grow.
  const size_t faces = table.size();
  EXPECT_FLOAT_EQ(facewarp::FadeFactor(table, 5, 16, 0.5f), 1.f);
  EXPECT_EQ(table.size(), faces) << "no fade, no entry";
}

// The passes write to the filter chain in the global context, so it is emptied before and after
// each test; a leftover id would make the next test's insert look like a duplicate.
class FaceWarpPassChain : public ::testing::Test {
 protected:
  void SetUp() override {
    ModulesHeap();
    BeautifyImage::ResetImageFilterShader();
    // FaceWarpPass is handed the landmarks only, so the frame size and the face index are set here
    // beforehand.
    g_context.g_image_w = 1280;
    g_context.g_image_h = 720;
    g_context.m_current_face = 0;
  }
  void TearDown() override { BeautifyImage::ResetImageFilterShader(); }
};

TEST_F(FaceWarpPassChain, QueuesThePresetOnceAFrame) {
  BeautificationController a, b;
  for (BeautificationController* c : {&a, &b}) {
    // Stub sources stored under the shader keys that the CPU variants ask for. The function in
    // each must carry the preset's entry name.
    c->shader_sources["s_lumora_wanghong_shader_cpu"] = "vec2 shader_main_wanghong(vec2 st){return st;}\n";
    c->shader_sources["s_face_warp_shader2_cpu"] = "vec2 shader_main_face_warp2(vec2 st){return st;}\n";
    c->params.face_shape = 1;
    c->params.is_cpu_warp = 1.f;
  }
  a.FaceWarpPass(FrontalFace());
  // The second controller picks the same id, finds it in the shared chain and adds neither code
  // nor uniforms, hence one uniform map for two passes.
  b.FaceWarpPass(FrontalFace());
  ImageFilterState& f = g_context.m_image_filter;
  EXPECT_EQ(f.ids(), "shader_main_wanghong_cpu");
  EXPECT_EQ(f.warp_uniforms_v2().size(), 1u);
  EXPECT_NE(f.warp_code().find("shader_main_wanghong"), std::string::npos);
  EXPECT_EQ(a.face_landmarks.size(), 150u) << "the vector's storage comes back";

  // 5 becomes -2 and queues nothing; 3 queues preset -5.
  BeautifyImage::ResetImageFilterShader();
  a.params.face_shape = 5;
  a.FaceWarpPass(FrontalFace());
  EXPECT_EQ(a.params.face_shape, -2);
  EXPECT_TRUE(f.ids().empty());
  // The pass writes the mapped preset back into params (5 became -2), so the shape has to be set
  // again before the next call.
  a.params.face_shape = 3;
  a.FaceWarpPass(FrontalFace());
  EXPECT_EQ(a.params.face_shape, -5);
  EXPECT_EQ(f.ids(), "shader_main_face_warp2_cpu");
}

TEST(FilterIds, WholeIdsOnly) {
  ModulesHeap();
  BeautifyImage::ResetImageFilterShader();
  BeautifyImage::InsertNonReplaceImageFilterV2("warp", "vec2 a(vec2 st) { return st; }", "a", "shader_main_x_cpu", {}, 0);
  EXPECT_TRUE(HasFilterId("shader_main_x_cpu"));
  // The ids are kept as one joined text, in which a plain substring search would find this prefix.
  EXPECT_FALSE(HasFilterId("shader_main_x")) << "a prefix of an id is not an id";
  BeautifyImage::ResetImageFilterShader();
  EXPECT_FALSE(HasFilterId("shader_main_x_cpu"));
}

// Each item's ids, and the library's, are its own: one's id never answers for another.
TEST(FilterIds, EachOwnersOwn) {
  ModulesHeap();
  BeautifyImage::ResetImageFilterShader();
  const auto insert = [](const char* id) {
    BeautifyImage::InsertNonReplaceImageFilterV2("color", "vec4 e(vec2 st, vec4 C) { return C; }", "e", id, {}, 0);
  };
  insert("library");
  constexpr uint32_t kFirst = 7, kSecond = 8;
  // From here until the part is closed, inserts and id lookups belong to owner 7, so the library's
  // id is not seen.
  OpenChainPart(kFirst);
  EXPECT_FALSE(HasFilterId("library"));
  insert("first");
  insert("both");
  EXPECT_TRUE(HasFilterId("first"));
  CloseChainPart(false);
  OpenChainPart(kSecond);
  EXPECT_FALSE(HasFilterId("first"));
  EXPECT_FALSE(HasFilterId("both"));
  // The first owner already has this id, yet the second may insert its own: the joined text below
  // ends in "bothboth".
  insert("both");
  EXPECT_TRUE(HasFilterId("both"));
  CloseChainPart(false);
  // With both parts closed, lookups are the library's again and see only its own id.
  EXPECT_TRUE(HasFilterId("library"));
  EXPECT_FALSE(HasFilterId("first") || HasFilterId("both"));
  // ids() joins the ids of all owners in insert order with no separator, so it cannot tell whose
  // an id is.
  EXPECT_EQ(g_context.m_image_filter.ids(), "libraryfirstbothboth");
  BeautifyImage::ResetImageFilterShader();
}

}  // namespace
}  // namespace kelo::test
