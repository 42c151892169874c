// One makeup controller's per-face filter on the 3.3 compatibility and core contexts, with a
// stand-in face: the renderer calls it makes and in what order (through a recorder), the entry's
// refusals, the fixed landmarks, the one-time data hand-over, the profiling timer, the pupil
// quads, the lip masks, and the occlusion pass drawn for real with an echo shader.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_texture.h"
#include "makeup_pass_fixture.h"
#include "makeup_pipeline2_fixture.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/core/log_capture.h"
#include "vivazur_test.h"

namespace kelo::test {
namespace {

using C = MakeUpController;
using namespace kelo::makeup;

// Records every renderer call; with forward set, the makeup renderer runs it as well.
struct Recorder : MakeupFilterRenderer {
  std::vector<std::string> calls;
  bool forward = false;
  std::vector<std::vector<float>> initFaceUv2;
  std::vector<int> lipMesh;
  LipMaskRequest lipRequest;
  UniformSet occlusion, pupils;
  std::string pupilFragment;
  FaceFrame pipeline;
  std::vector<float> bounds = {0.2f, 0.6f, 0.4f, 0.8f};
  MakeupFilterRenderer& real = CMakeupFilterRenderer();

  void DataInit(C& c, bool second, const std::vector<float>& q, const std::vector<int>& qi) override {
    calls.push_back(second ? "DataInit2" : "DataInit");
    initFaceUv2.push_back(c.uv_map.face_uv2);
    if (forward) real.DataInit(c, second, q, qi);
  }
  void LipMaskInit(const std::vector<int>& i, const std::vector<float>& uv, const std::vector<float>& uvs,
                   const std::string& vs, const std::string& fs) override {
    calls.push_back("LipMaskInit");
    lipMesh = i;
    if (forward) real.LipMaskInit(i, uv, uvs, vs, fs);
  }
  int RenderInput() override {
    calls.push_back("RenderInput");
    return forward ? real.RenderInput() : 0;
  }
  unsigned OcclusionTexture(unsigned t, int w, int h) override {
    calls.push_back("OcclusionTexture");
    return forward ? real.OcclusionTexture(t, w, h) : 0;
  }
  void OcclusionPass(const std::string& vs, const std::string& fs, const UniformSet& u, const std::vector<float>& v,
                     const std::vector<int>& i) override {
    calls.push_back("OcclusionPass");
    occlusion = u;
    if (forward) real.OcclusionPass(vs, fs, u, v, i);
  }
  unsigned LipMask(const LipMaskRequest& q) override {
    calls.push_back(q.with_highlight ? "LipMaskHighlight" : "LipMask");
    lipRequest = q;
    return forward ? real.LipMask(q) : 21;
  }
  unsigned GlossMask(const GlossMaskRequest& q) override {
    calls.push_back("GlossMask");
    return forward ? real.GlossMask(q) : 22;
  }
  const std::vector<float>& LipBounds() override {
    calls.push_back("LipBounds");
    return forward ? real.LipBounds() : bounds;
  }
  void Pupils(const FaceFrame& f, const std::string& fs, const std::string& vs, const UniformSet& u,
              float m) override {
    calls.push_back("Pupils");
    pupils = u;
    pupilFragment = fs;
    if (forward) real.Pupils(f, fs, vs, u, m);
  }
  void Pipeline(const C& c, FaceFrame& f) override {
    calls.push_back(f.second_gen ? "Pipeline2" : "Pipeline");
    pipeline = f;
    if (forward) real.Pipeline(c, f);
  }
};

// Pixels 0..1 of the occlusion pass: flip_x, sinAngle and flip_y mapped into colours.
constexpr char kOcclusionEcho[] =
    "void main(){ gl_FragColor = vec4(flip_x * 0.5 + 0.5, sinAngle * 0.5 + 0.5, 0.5 - flip_y * 0.5, 1.0); }";
constexpr char kPupilFragment[] = "void main(){ vec4 C = texture2D(tex, stf); vec3 color_out = C.rgb; float factor = 1.0;\n"
                                  "  gl_FragColor = vec4(color_out, factor);\n}";

template <class Base>
class MakeupFilterCalls : public MakeupPassTest<Base> {
 protected:
  void SetUp() override {
    MakeupPassTest<Base>::SetUp();
    g_context.m_makeup_cover = true;
    C::Indices().live.clear();
    C::Indices().current = 0;
    g_context.m_buf_mat.Reset();
    g_context.m_frame_ai_type = 0;
    SetFilterRenderer(&rec);
    ASSERT_EQ(c.LoadResource(DukValue(), DukValue()), 1);
    Track({});
  }
  void TearDown() override {
    SetFilterRenderer(nullptr);
    VKAITEST_SetTraceEnabled(0);
    VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
    g_context.m_buf_mat.Reset();
    g_context.m_frame_ai_type = 0;
    C::Indices().live.clear();
    C::Indices().current = 0;
    MakeupPassTest<Base>::TearDown();
  }

  // One stand-in face with the given fields, tracked in the current frame.
  void Track(const nlohmann::json& fields) {
    nlohmann::json face = {{"rect", {10, 10, 50, 50}}, {"score", 0.9}, {"track_id", 1},
                           {"landmarks_extra", {100, 50, 200, 150}}};
    if (fields.is_object()) face.update(fields);
    ASSERT_TRUE(TrackStandInFaces(nlohmann::json::array({face}), 8, 4));
  }

  // The argument object of a face of n floats in a w x h frame.
  static DukValue Args(size_t n, float w = 64, float h = 32, int face = 0, const std::string& more = "") {
    return EvalOnModules("(function(){ var l = []; for (var i = 0; i < " + std::to_string(n) +
                         "; i++) l.push(i % 2 ? 16 : 32); return {landmarks: l, w: " + std::to_string(w) +
                         ", h: " + std::to_string(h) + ", face_ord: " + std::to_string(face) + more + "}; })()");
  }
  int Filter(const DukValue& args) { return c.MakeupFilter(args); }
  static int TimerEvents(const char* name) {
    int n = 0;
    for (int i = 0; i < VKAITEST_TraceCount(); ++i) {
      char call[128] = {}, args[256] = {};
      VKAITEST_TraceGet(i, call, sizeof call, args, sizeof args, nullptr);
      if (std::string(call) == name && std::string(args).find("MakeupFilter_Native") != std::string::npos) ++n;
    }
    return n;
  }

  Recorder rec;
  C c;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(MakeupFilterCalls, Contexts);

TYPED_TEST(MakeupFilterCalls, EntryRefusalsAndTheCallOrder) {
  C other;  // never loaded
  EXPECT_EQ(other.MakeupFilter(this->Args(478)), 0);

  struct Case {
    const char* what;
    DukValue args;
    const char* line;
  } refused[] = {
      {"420 floats", this->Args(420), "please use correct landmark type!"},
      {"no object", DukValue(), "please use correct landmark type!"},
      {"zero width", this->Args(478, 0, 32), "MakeupFilter frame size 0x32 refused"},
      {"NaN height", this->Args(478, 64, 32, 0, ", h: NaN"), "MakeupFilter frame size 64xnan refused"},
      {"negative face", this->Args(478, 64, 32, -1), "MakeupFilter face_ord -1 refused"},
  };
  for (const Case& k : refused) {
    LogCapture log;
    this->rec.calls.clear();
    EXPECT_EQ(this->Filter(k.args), 1) << k.what;
    EXPECT_TRUE(log.Has(k.line)) << k.what << ": " << log.text();
    EXPECT_TRUE(this->rec.calls.empty()) << k.what;
  }

  // The first good call hands the data over once; the second goes straight to the frame.
  this->rec.calls.clear();
  EXPECT_EQ(this->Filter(this->Args(478)), 1);
  EXPECT_EQ(this->rec.calls, (std::vector<std::string>{"DataInit2", "LipMaskInit", "RenderInput", "Pipeline2"}));
  this->rec.calls.clear();
  EXPECT_EQ(this->Filter(this->Args(478)), 1);
  EXPECT_EQ(this->rec.calls, (std::vector<std::string>{"RenderInput", "Pipeline2"}));
  // A request for a new hand-over in the other layout.
  this->c.param_.need_init = 1;
  this->rec.calls.clear();
  LogCapture log;
  EXPECT_EQ(this->Filter(this->Args(418)), 1);
  EXPECT_TRUE(log.Has("418!"));
  EXPECT_EQ(this->rec.calls, (std::vector<std::string>{"DataInit", "LipMaskInit", "RenderInput", "Pipeline"}));
  // Makeup off draws nothing.
  this->c.param_.is_makeup_on = 0;
  this->rec.calls.clear();
  EXPECT_EQ(this->Filter(this->Args(478)), 1);
  EXPECT_TRUE(this->rec.calls.empty());
}

TYPED_TEST(MakeupFilterCalls, TheTimerRunsOncePerCallOnEveryPath) {
  VKAITEST_SetTraceEnabled(1);
  for (size_t n : {size_t(478), size_t(420)}) {
    VKAITEST_ClearTrace();
    this->Filter(this->Args(n));
    EXPECT_EQ(this->TimerEvents("VKAI_StackTimeProfileStart"), 1) << n;
    EXPECT_EQ(this->TimerEvents("VKAI_StackTimeProfileStop"), 1) << n;
  }
  VKAITEST_ClearTrace();
  this->c.param_.is_makeup_on = 0;
  this->Filter(this->Args(478));
  EXPECT_EQ(this->TimerEvents("VKAI_StackTimeProfileStart"), 0);
}

TYPED_TEST(MakeupFilterCalls, DataHandOverRepeatsTheSameFaceLists) {
  this->c.uv_map.face_uv3_extra = {1, 2, 3};
  this->c.uv_map.face_ebo4_extra = {0, 1, 2};
  EvalOnModules("globalThis.mouth = {ebo_mouth2: [0, 1, 2, 3, 56, 4, 5, 6, 7, 9], uv_mouth: [0, 0]};");
  ASSERT_EQ(this->c.LoadResource(EvalOnModules("mouth"), DukValue()), 1);
  this->Filter(this->Args(478));
  this->c.param_.need_init = 1;
  this->Filter(this->Args(478));
  ASSERT_EQ(this->rec.initFaceUv2.size(), 2u);
  EXPECT_EQ(this->rec.initFaceUv2[0], (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(this->rec.initFaceUv2[1], this->rec.initFaceUv2[0]);
  EXPECT_EQ(this->c.uv_map.face_ebo3, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(this->rec.lipMesh, (std::vector<int>{3, 56, 4, 0, 1, 2, 5, 6, 7}));
  EXPECT_EQ(this->c.param_.need_init, 0.0f);
  EvalOnModules("delete globalThis.mouth;");
}

TYPED_TEST(MakeupFilterCalls, FixedLandmarksReplaceTheFaceOfItsIndex) {
  std::vector<float> fixed(956);
  for (size_t i = 0; i < fixed.size(); ++i) fixed[i] = float(i);
  this->c.param_.fix_makeup_data = fixed;
  this->c.param_.is_use_fix = 1;
  // Face 1 takes floats 478-955, even over a 418-float face.
  for (size_t n : {size_t(478), size_t(418)}) {
    this->Filter(this->Args(n, 64, 32, 1));
    ASSERT_EQ(this->rec.pipeline.landmarks.size(), 478u) << n;
    EXPECT_EQ(this->rec.pipeline.landmarks.front(), 478.0f);
    EXPECT_EQ(this->rec.pipeline.landmarks.back(), 955.0f);
    EXPECT_TRUE(this->rec.pipeline.second_gen);
  }
  {
    LogCapture log;
    this->Filter(this->Args(478, 64, 32, 2));
    EXPECT_TRUE(log.Has("fix_makeup_data not enough for face_ord!!!!"));
    EXPECT_EQ(this->rec.pipeline.landmarks.front(), 32.0f);
  }
  this->c.param_.is_use_fix = 0.5f;  // not above 0.5
  this->Filter(this->Args(478, 64, 32, 1));
  EXPECT_EQ(this->rec.pipeline.landmarks.front(), 32.0f);
}

TYPED_TEST(MakeupFilterCalls, ExtraPointsScoresAndNamesReachThePipeline) {
  this->Track({{"left_eye_score", 0.25}, {"right_brow_score", 0.75}});
  this->c.param_.brow_warp = 1;
  this->c.param_.brow_warp_type = 6.9f;
  this->Filter(this->Args(478));
  const FaceFrame& f = this->rec.pipeline;
  EXPECT_EQ(f.lens, "lens9");
  EXPECT_EQ(f.angles, "angles9");
  EXPECT_FLOAT_EQ(f.scores[0], 0.25f);
  EXPECT_FLOAT_EQ(f.scores[3], 0.75f);
  EXPECT_NE(f.extra[0] + f.extra[1], 0.0f);
  // Without a face the extra points are zeros and every score 0.
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
  this->Filter(this->Args(478));
  EXPECT_EQ(this->rec.pipeline.extra, (std::array<float, 4>{}));
  EXPECT_EQ(this->rec.pipeline.scores, (std::array<float, 4>{}));
}

// A 209-point face with eye centres 300 pixels apart on 1000 x 500, both eyes open.
DukValue PupilFace() {
  return EvalOnModules(
      "(function(){ var l = []; for (var i = 0; i < 418; i++) l.push(1);"
      " function put(n, x, y) { l[2 * n] = x; l[2 * n + 1] = y; }"
      " put(73, 650, 250); put(74, 350, 250); put(32, 350, 240); put(34, 350, 260); put(28, 650, 240);"
      " put(30, 650, 252); return {landmarks: l, w: 1000, h: 500}; })()");
}

TYPED_TEST(MakeupFilterCalls, PupilQuadsFromEyeOpeningAndScores) {
  this->c.tex_flags[C::kPupil] = true;
  this->c.shader_sources["pupil_f.glsl"] = kPupilFragment;
  this->Filter(PupilFace());
  ASSERT_EQ(this->rec.calls.back(), "Pipeline");
  UniformSet& u = this->rec.pupils;
  // Right eye (point 74) open: hx 0.035, hy 0.07 about (0.35, 0.5), mapped to -1..1.
  EXPECT_NEAR(u["right_eye0"].values[0], 2 * (0.35f + 0.035f) - 1, 1e-5);
  EXPECT_NEAR(u["right_eye0"].values[1], 2 * (0.5f + 0.07f) - 1, 1e-5);
  EXPECT_NEAR(u["right_eye2"].values[0], 2 * (0.35f - 0.035f) - 1, 1e-5);
  // The left lids are 12 pixels apart: 10 * 12 / 300 = 0.4, under 0.6, so that eye is hidden.
  EXPECT_EQ(u["left_eye0"].values, (std::vector<float>{0, 0}));
  EXPECT_EQ(u["left_eye2"].values, (std::vector<float>{0, 0}));
  EXPECT_EQ(this->rec.pupilFragment, kPupilFragment);  // no occlusion this call
  EXPECT_FLOAT_EQ(u["makeup_intensity"].value, 0.8f);

  // A right-eye score under 0.5 hides that eye; a mirrored input with flipped points swaps nothing.
  this->Track({{"right_eye_score", 0.49}});
  g_context.m_buf_mat.flip_x = 1;
  this->c.param_.is_flip_points = 1;
  this->Filter(PupilFace());
  EXPECT_EQ(this->rec.pupils["right_eye0"].values, (std::vector<float>{0, 0}));
  // Only the mirrored input: the right eye reads the left score (1) and shows.
  this->c.param_.is_flip_points = 0;
  this->Filter(PupilFace());
  EXPECT_NE(this->rec.pupils["right_eye0"].values, (std::vector<float>{0, 0}));
  // No scale (both eye centres on one point): both eyes hidden, the draw still made.
  this->rec.calls.clear();
  this->Filter(EvalOnModules("(function(){ var l = []; for (var i = 0; i < 418; i++) l.push(5);"
                             " return {landmarks: l, w: 1000, h: 500}; })()"));
  EXPECT_EQ(this->rec.calls[1], "Pupils");
  EXPECT_EQ(this->rec.pupils["right_eye1"].values, (std::vector<float>{0, 0}));
}

// A face on 1000 x 500, every point at (1, 1) but those the pupils read: the jaw's ends and chin
// (points 0, 14, 7) running clockwise, or mirrored, and both eyes open. 239 points: iris centres
// 189 and 214, each contour (o1, o7, o13, o19) from its right turning downwards, the right one
// numbered from its left with asSeen; 209 points: eye centres 74 and 73.
DukValue HandedPupilFace(bool dense, bool mirroredJaw, bool asSeen) {
  std::vector<float> l(dense ? 478 : 418, 1.0f);
  const auto put = [&l](int n, float x, float y) { l[size_t(2 * n)] = x, l[size_t(2 * n + 1)] = y; };
  put(0, mirroredJaw ? 700 : 300, 200);
  put(14, mirroredJaw ? 300 : 700, 200);
  put(7, 500, 400);
  put(73, 380, 210);
  put(74, 620, 210);
  struct Lid {
    int n;
    float x, y;
  };
  constexpr Lid kLids239[] = {{105, 620, 200}, {113, 620, 220}, {121, 380, 200}, {129, 380, 220}};
  constexpr Lid kLids209[] = {{32, 620, 200}, {34, 620, 220}, {28, 380, 200}, {30, 380, 220}};
  for (const Lid& lid : dense ? std::span<const Lid>(kLids239) : std::span<const Lid>(kLids209))
    put(lid.n, lid.x, lid.y);
  if (dense) {
    for (const auto& [centre, x, fromLeft] : {std::tuple{189, 620.0f, asSeen}, {214, 380.0f, false}}) {
      put(centre, x, 210);
      put(centre + 1, fromLeft ? x - 10 : x + 10, 210);
      put(centre + 7, x, 220);
      put(centre + 13, fromLeft ? x + 10 : x - 10, 210);
      put(centre + 19, x, 200);
    }
  }
  std::string list;
  for (float v : l) list += (list.empty() ? "" : ",") + std::to_string(v);
  return EvalOnModules("({landmarks: [" + list + "], w: 1000, h: 500})");
}

// The pupil quads take the face's handedness as the templates do: a jaw running the other way
// round (the points of a mirrored picture that keep their names) or the flip table mirrors the
// pupil texture (the quad reflected along its second edge, V0 with V3); both together cancel, and
// an iris contour numbered the other way round changes nothing.
TYPED_TEST(MakeupFilterCalls, PupilQuadsTakeTheFacesHandedness) {
  this->c.tex_flags[C::kPupil] = true;
  this->c.shader_sources["pupil_f.glsl"] = kPupilFragment;
  using Corners = std::array<std::vector<float>, 6>;  // right 0, 1, 2 then left 0, 1, 2
  const auto corners = [this](const DukValue& face, float flip) {
    this->c.param_.is_flip_points = flip;
    this->Filter(face);
    Corners k;
    int i = 0;
    for (const char* side : {"right_eye", "left_eye"})
      for (int n = 0; n < 3; ++n) k[size_t(i++)] = this->rec.pupils[side + std::to_string(n)].values;
    return k;
  };
  // V0 with V3 and V1 with V2 = V1 + V3 - V0 (the clip mapping keeps parallelograms).
  const auto reflected = [](const Corners& k) {
    Corners r = k;
    for (size_t s : {0u, 3u}) {
      r[s] = k[s + 2];
      r[s + 2] = k[s];
      for (size_t a = 0; a < 2; ++a) r[s + 1][a] = k[s + 1][a] + k[s + 2][a] - k[s][a];
    }
    return r;
  };
  const auto near = [](const Corners& a, const Corners& b) {
    for (size_t i = 0; i < a.size(); ++i)
      for (size_t k = 0; k < 2; ++k)
        if (a[i].size() != 2 || b[i].size() != 2 || std::abs(a[i][k] - b[i][k]) > 1e-5f) return false;
    return true;
  };
  for (bool dense : {true, false}) {
    SCOPED_TRACE(dense ? "239 points" : "209 points");
    const Corners plain = corners(HandedPupilFace(dense, false, false), 0);
    if (dense) {
      // The right quad as laid out: c + 1.32 ((o13 - c) + (o7 - c)) from (620, 210), in clip units.
      EXPECT_NEAR(plain[0][0], 2 * (620 - 13.2f) / 1000 - 1, 1e-5);
      EXPECT_NEAR(plain[0][1], 2 * (210 + 13.2f) / 500 - 1, 1e-5);
    } else {
      EXPECT_NEAR(plain[0][0], 2 * (0.62f + 0.35f * 240 / 3 / 1000) - 1, 1e-5);  // D = 240
    }
    const struct {
      const char* name;
      bool mirroredJaw, asSeen;
      float flip;
      bool mirrors;
    } rows[] = {{"mirrored jaw", true, false, 0, true},
                {"flip table", false, false, 1, true},
                {"flip table of 0.9", false, false, 0.9f, false},  // truncated, as the templates take it
                {"mirrored jaw and flip table", true, false, 1, false},
                {"right iris numbered from its left", false, true, 0, false}};
    for (const auto& row : rows) {
      if (row.asSeen && !dense) continue;
      SCOPED_TRACE(row.name);
      const Corners got = corners(HandedPupilFace(dense, row.mirroredJaw, row.asSeen), row.flip);
      EXPECT_TRUE(near(got, row.mirrors ? reflected(plain) : plain));
    }
  }
}

TYPED_TEST(MakeupFilterCalls, LipGateMasksAndQuads) {
  std::shared_ptr<unsigned char> pixels(new unsigned char[16](), std::default_delete<unsigned char[]>());
  GLTexture mask("m", pixels, 2, 2, 0, 0, 0, 4);
  C& c = this->c;
  c.tex_flags[C::kLip] = true;
  c.param_.makeup_lip_color = {1, 0, 0, 1};
  // No mask anywhere: the lips stay off for the frame.
  this->Filter(this->Args(478));
  EXPECT_TRUE(this->rec.pipeline.lip.empty());
  EXPECT_TRUE(this->rec.pipeline.lip_quad.empty());

  c.tex_slots[C::kLipMaskBz] = &mask;
  c.param_.lip_type = 4;
  this->rec.calls.clear();
  this->Filter(this->Args(478, 64, 32, 0, ", rotation: [0.1, 0.2, 0.3, 0.9]"));
  EXPECT_EQ(this->rec.calls, (std::vector<std::string>{"RenderInput", "LipMask", "LipBounds", "Pipeline2"}));
  EXPECT_EQ(this->rec.lipRequest.mask, &mask);
  EXPECT_EQ(this->rec.lipRequest.layout, 1);
  EXPECT_EQ(this->rec.pipeline.lip.size(), 22u);  // the style's 21 and its blend type
  // The bounds' last column and row are covered whole: the quad ends a pixel (1/64, 1/32) further.
  EXPECT_EQ(this->rec.pipeline.lip_quad,
            (std::vector<float>{0.2f, 0.4f, 0.2f, 0.8f + 1.f / 32, 0.6f + 1.f / 64, 0.8f + 1.f / 32, 0.6f + 1.f / 64, 0.4f}));
  EXPECT_EQ(this->rec.pipeline.lip["tex_makeup"].value, 21.0f);

  // Two colours need the bite mask too; the gloss style makes its gloss mask.
  c.param_.is_two_color = 1;
  this->rec.calls.clear();
  this->Filter(this->Args(478));
  EXPECT_EQ(this->rec.pipeline.lip.size(), 0u);
  c.tex_slots[C::kLipMaskBiteBz] = &mask;
  c.param_.lip_type = 7.9f;
  this->rec.calls.clear();
  this->Filter(this->Args(478));
  EXPECT_EQ(this->rec.calls, (std::vector<std::string>{"RenderInput", "LipMask", "GlossMask", "LipBounds", "Pipeline2"}));
  EXPECT_EQ(this->rec.pipeline.lip["tex_glossDelta"].value, 22.0f);

  // A mouth score of 0.5 counts as a hidden mouth.
  this->Track({{"mouth_score", 0.5}});
  this->Filter(this->Args(478));
  EXPECT_TRUE(this->rec.pipeline.lip.empty());
  c.param_.makeup_lip_occlusion = 0;  // not asked: the mouth counts as seen
  this->Filter(this->Args(478));
  EXPECT_FALSE(this->rec.pipeline.lip.empty());
  c.tex_slots.fill(nullptr);
}

TYPED_TEST(MakeupFilterCalls, OcclusionPassEchoesItsOrientation) {
  this->rec.forward = true;
  C& c = this->c;
  c.shader_sources["v2.glsl"] = kLayerVertex;
  c.shader_sources["occu_shader.glsl"] = kOcclusionEcho;
  c.shader_sources["pupil_f.glsl"] = kPupilFragment;
  c.tex_flags[C::kPupil] = true;
  nlohmann::json mask = {{"width", 4}, {"height", 4}, {"fill", 1.0}};
  this->Track({{"face_occlusion_mask", mask}, {"face_occlusion_matrix", {0.5, 0, 0, 0, 0.5, 0}}});
  g_context.m_frame_ai_type = uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_FACEPROCESSOR_FACEOCCUSEGMENT |
                                       VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT);
  // The frame's own turn: none while no transform is set, transform 0's vertical flip, the
  // quarter turn of transform 1 with no flip beyond it.
  struct Case {
    bool enabled;
    int mode, index;
    Rgba colour;
  } cases[] = {{false, 1, 1, {255, 128, 0, 255}}, {true, 0, 0, {255, 128, 255, 255}},
               {true, 1, 1, {255, 255, 255, 255}}};
  for (const Case& k : cases) {
    g_context.m_buf_mat.enabled = k.enabled;
    g_context.m_buf_mat.rotation_mode = k.mode;
    g_context.m_buf_mat.reserved = k.index;
    this->rec.calls.clear();
    EXPECT_EQ(this->Filter(this->Args(478)), 1);
    EXPECT_EQ(c.param_.makeup_occlusion_type, 2.0f);
    std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt("fbo_occu_pass");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->width, 32);
    const Rgba p = this->Pixel(*target, 8, 8);
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(p[ch], k.colour[ch], 1) << k.mode << " channel " << ch;
    EXPECT_EQ(this->rec.pipeline.occlusion.size(), 15u);
    EXPECT_EQ(this->rec.occlusion["width_rot"].value, k.enabled && k.mode == 1 ? 32.0f : 64.0f);
    // The pupils blend with the occlusion: the lines went into their shader.
    EXPECT_EQ(this->rec.pupilFragment.size(), std::string(kPupilFragment).size() + 127);
    EXPECT_EQ(this->rec.pupils.count("tex_mouthoccu"), 1u);
  }
  // No mask for the face, or a short matrix: no occlusion at all.
  this->Track({{"face_occlusion_mask", mask}});
  this->Filter(this->Args(478));
  EXPECT_EQ(c.param_.makeup_occlusion_type, 0.0f);
  EXPECT_TRUE(this->rec.pipeline.occlusion.empty());
  EXPECT_EQ(this->rec.pupilFragment, kPupilFragment);
  // Only the mouth mask with only the pupils on: type 1, no pass.
  this->Track({{"mouth_occlusion_mask", mask}, {"mouth_occlusion_matrix", {1, 0, 0, 0, 1, 0}}});
  g_context.m_frame_ai_type = uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT);
  this->rec.calls.clear();
  this->Filter(this->Args(478));
  EXPECT_EQ(c.param_.makeup_occlusion_type, 1.0f);
  EXPECT_EQ(std::count(this->rec.calls.begin(), this->rec.calls.end(), "OcclusionPass"), 0);
  // A package without the occlusion shader switches the occlusion off.
  c.shader_sources.erase("occu_shader.glsl");
  this->Filter(this->Args(478));
  EXPECT_EQ(c.param_.makeup_occlusion, 0.0f);
}

}  // namespace
}  // namespace kelo::test

namespace kelo::test {
namespace {

// Argument objects and parameters a script can hand over: none may crash or read outside its data.
TYPED_TEST(MakeupFilterCalls, BadInputIsRefusedOrDrawnSafely) {
  struct Case {
    const char* what;
    std::string args;
    void (*setup)(C&);
    int result;
  } cases[] = {
      {"NaN points", "(function(){ var l = []; for (var i = 0; i < 478; i++) l.push(NaN); return {landmarks: l, w: 64, h: 32}; })()",
       [](C& c) { c.tex_flags.fill(true); }, 1},
      {"huge size", "(function(){ var l = []; for (var i = 0; i < 478; i++) l.push(3); return {landmarks: l, w: 1e30, h: 1e30, w_dd: -1e30}; })()",
       [](C&) {}, 1},
      {"short rotation", "(function(){ var l = []; for (var i = 0; i < 478; i++) l.push(3); return {landmarks: l, w: 64, h: 32, rotation: [1]}; })()",
       [](C& c) { c.tex_flags[C::kLip] = true; c.param_.makeup_lip_color = {1, 1, 1, 1}; }, 1},
      {"huge face index", "({landmarks: [], w: 64, h: 32, face_ord: 4e9})", [](C& c) { c.param_.is_use_fix = 1; }, 1},
      {"NaN choices", "(function(){ var l = []; for (var i = 0; i < 418; i++) l.push(i); return {landmarks: l, w: 64, h: 32}; })()",
       [](C& c) {
         const float n = std::numeric_limits<float>::quiet_NaN();
         c.param_.lip_type = c.param_.brow_warp_type = c.param_.is_flip_points = c.param_.is_two_color = n;
         c.param_.brow_warp = 1;
         c.tex_flags.fill(true);
       },
       1},
      {"strings for arrays", "({landmarks: 'abc', landmarks_origin: {length: 5}, w: {}, h: []})", [](C&) {}, 1},
      {"a throwing getter", "({get landmarks() { throw new Error('no'); }, w: 64, h: 32})", [](C&) {}, -1},
  };
  for (const Case& k : cases) {
    C& c = this->c;
    c.param_ = C::MakeupParams();
    c.param_.need_init = 0;
    c.tex_flags.fill(false);
    k.setup(c);
    const DukValue args = EvalOnModules(k.args);
    if (k.result < 0) {
      EXPECT_ANY_THROW(this->Filter(args)) << k.what;
    } else {
      EXPECT_EQ(this->Filter(args), k.result) << k.what;
    }
  }
  this->c.tex_flags.fill(false);
}

}  // namespace
}  // namespace kelo::test
