// The makeup filter's phases without GL: the argument object, the lip-mask mesh order, the lip
// frame, the lip styles and quads, the face, eye and brow uniform sets, the brow-warp names and
// the pupil shader's occlusion lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "modules/makeup/makeup_controller.h"
#include "modules/makeup/makeup_filter.h"
#include "tests/core/log_capture.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

using C = MakeUpController;
using namespace kelo::makeup;

// An absent key gives NaN, which compares unequal to every number, so a check such as
// EXPECT_EQ(Value(u, key), 0.0f) passes only when the entry was really sent with 0, and not when
// it is missing.
float Value(const UniformSet& u, const std::string& key) {
  auto it = u.find(key);
  return it == u.end() ? std::numeric_limits<float>::quiet_NaN() : it->second.value;
}

TEST(MakeupFilterArgs, KeysAreReadLenientlyAndAbsentOnesAreZero) {
  ModulesHeap();
  FaceFrame f;
  // Each key takes a different route: the string '2' and the boolean true become 2 and 1 inside
  // the array, '640' becomes 640, null reads as 0 just as the absent h_dd does, and face_ord 2.9
  // loses its fraction to give 2.
  ReadFilterArgs(EvalOnModules("({landmarks: [1, '2', true], landmarks_origin: 5, w: '640', h: 360.5,"
                               " w_dd: null, face_ord: 2.9, rotation: [0, 0, 0, 1]})"),
                 f);
  EXPECT_EQ(f.landmarks, (std::vector<float>{1, 2, 1}));
  EXPECT_TRUE(f.landmarks_origin.empty());  // not an array
  EXPECT_EQ(f.w, 640.0f);
  EXPECT_EQ(f.h, 360.5f);
  EXPECT_EQ(f.w_dd, 0.0f);
  EXPECT_EQ(f.h_dd, 0.0f);
  EXPECT_EQ(f.face, 2);
  EXPECT_EQ(f.rotation.size(), 4u);

  // A value that is no object reads as no keys, and leaves nothing of an earlier call.
  ReadFilterArgs(EvalOnModules("7"), f);
  // f is reused on purpose: it still held three landmarks and face 2 from the call above, so these
  // checks show that reading the arguments resets the whole frame first.
  EXPECT_TRUE(f.landmarks.empty());
  EXPECT_EQ(f.w, 0.0f);
  EXPECT_EQ(f.face, 0);
  ReadFilterArgs(DukValue(), f);
  EXPECT_TRUE(f.rotation.empty());
}

TEST(MakeupFilterLips, MeshOrderPutsInnerMouthTrianglesLast) {
  // The boundary lies between 55 and 56. The triangle (3, 56, 4) has an index above 55 and moves
  // to the front, while (0, 1, 2) and (5, 6, 7) follow in their given order. The tenth index, 9,
  // completes no triangle and is dropped.
  EXPECT_EQ(LipMeshOrder({0, 1, 2, 3, 56, 4, 5, 6, 7, 9}), (std::vector<int>{3, 56, 4, 0, 1, 2, 5, 6, 7}));
  EXPECT_TRUE(LipMeshOrder({1, 2}).empty());
  EXPECT_EQ(LipMeshOrder({55, 55, 55, 60, 0, 0}), (std::vector<int>{60, 0, 0, 55, 55, 55}));
}

// A landmark array of the layout with the mouth corners A, B and the height points C, D.
std::vector<float> Mouth(bool secondGen, float ax, float ay, float bx, float by, float cx, float cy, float dx,
                         float dy) {
  // Points that are not set stay at (0, 0). Point n takes floats 2n and 2n + 1, so the second
  // layout's corner 133 is written to floats 266 and 267.
  std::vector<float> lm(secondGen ? kSecondGenFloats : kFirstGenFloats, 0.0f);
  const int a = secondGen ? 133 : 145, b = secondGen ? 149 : 161, c = secondGen ? 141 : 153, d = secondGen ? 169 : 201;
  for (auto [n, x, y] : {std::tuple{a, ax, ay}, {b, bx, by}, {c, cx, cy}, {d, dx, dy}}) {
    lm[size_t(2 * n)] = x;
    lm[size_t(2 * n + 1)] = y;
  }
  return lm;
}

TEST(MakeupFilterLips, LipFrameCornersPerLayoutAndTransform) {
  struct Case {
    bool secondGen, transform;
    // Eight floats are four corners: left edge at both y values, then right edge at both.
    std::vector<float> frame;
  } cases[] = {
      {true, false, {-40, -57.6f, -40, 93.6f, 140, -57.6f, 140, 93.6f}},
      {true, true, {-40, 93.6f, -40, -57.6f, 140, 93.6f, 140, -57.6f}},
      {false, false, {-15, -36.6f, -15, 72.6f, 115, -36.6f, 115, 72.6f}},
  };
  // The mouth is 100 wide. The second layout widens it by 40 on each side to 180, the first by 15
  // to 130. Both expected heights are 0.84 of that width (151.2 and 109.2) around y = 18, and the
  // transform only exchanges the two y values of each edge.
  for (const Case& c : cases) {
    const std::vector<float> frame = LipFrame(Mouth(c.secondGen, 0, 0, 100, 0, 50, -20, 50, 30), c.secondGen, c.transform);
    // This must be an ASSERT, because the loop below reads eight elements whatever the size is.
    ASSERT_EQ(frame.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(frame[i], c.frame[i], 1e-3) << c.secondGen << c.transform << i;
  }
}

TEST(MakeupFilterLips, QuadsFromTheLipBounds) {
  std::vector<float> quad, big;
  // The bounds are ordered min x, max x, min y, max y. The quad walks the corners from (0.2, 0.4)
  // through (0.2, 0.8), and the big one lies 0.01 further out on each side for these bounds.
  LipQuads({0.2f, 0.6f, 0.4f, 0.8f}, quad, big);
  const std::vector<float> q = {0.2f, 0.4f, 0.2f, 0.8f, 0.6f, 0.8f, 0.6f, 0.4f};
  const std::vector<float> b = {0.19f, 0.39f, 0.19f, 0.81f, 0.61f, 0.81f, 0.61f, 0.39f};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(quad[i], q[i]);
    EXPECT_NEAR(big[i], b[i], 1e-6);
  }
}

TEST(MakeupFilterLips, StylesSendTheirEntries) {
  struct Case {
    int style;
    size_t entries;
    bool noise, gloss, strides;
  } cases[] = {{-1, 9, false, false, false}, {0, 22, true, true, true}, {3, 22, true, true, true},
               {4, 21, false, true, true},   {5, 16, false, false, false}, {6, 22, true, true, true},
               {7, 14, false, false, true},  {8, 0, false, false, false}};
  for (const Case& k : cases) {
    // Each style gets a fresh controller and set, since a style call can change the controller's
    // parameters and leftover entries would spoil the count.
    C c;
    UniformSet u;
    LipStyleUniforms(c, k.style, 11, 12, 720, 1280, u);
    EXPECT_EQ(u.size(), k.entries) << k.style;
    EXPECT_EQ(u.count("tex_noise"), k.noise ? 1u : 0u) << k.style;
    EXPECT_EQ(u.count("gloss_intensity"), k.gloss ? 1u : 0u) << k.style;
    EXPECT_EQ(u.count("stride_w2"), k.strides ? 1u : 0u) << k.style;
    if (k.strides) {
      // The strides are one pixel step along each axis, taken from the width and height arguments,
      // so swapping 720 and 1280 would show here.
      EXPECT_EQ(u["stride_w2"].values, (std::vector<float>{1.0f / 720, 0}));
      EXPECT_EQ(u["stride_h2"].values, (std::vector<float>{0, 1.0f / 1280}));
    }
  }
}

TEST(MakeupFilterLips, StyleValuesAndTheOneColourStyle) {
  C c;
  c.param_.makeup_intensity = 0.5f;
  c.param_.makeup_intensity_lip = 0.8f;
  c.param_.makeup_lip_color = {0.1f, 0.2f, 0.3f, 0.5f};
  c.param_.is_two_color = 1;
  UniformSet u;
  LipStyleUniforms(c, 2, 11, 0, 100, 100, u);
  // 0.8 * (0.5 * 0.9) is 0.36: the lip intensity times nine tenths of the overall one. The next
  // value is 0.5 * 0.8 * 0.5 = 0.2, where the last factor is the lip colour's alpha; the colour
  // entry itself carries only red, green and blue.
  EXPECT_FLOAT_EQ(Value(u, "gloss_intensity"), float(0.8 * (0.5 * 0.9)));
  EXPECT_FLOAT_EQ(Value(u, "makeup_intensity"), 0.5f * 0.8f * 0.5f);
  EXPECT_EQ(Value(u, "tex_makeup"), 11.0f);
  EXPECT_EQ(u["lipstick_color_0"].values, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(Value(u, "lipstick_layer_count"), 2.0f);
  // Style 6 sends the two layers it found once, and turns the second colour off for later calls.
  u.clear();
  // This call relies on style 2 having left is_two_color at 1. Style 6 reports two layers and then
  // clears it, so the same call repeated reports one.
  LipStyleUniforms(c, 6, 11, 0, 100, 100, u);
  EXPECT_EQ(Value(u, "lipstick_layer_count"), 2.0f);
  EXPECT_EQ(c.param_.is_two_color, 0.0f);
  u.clear();
  LipStyleUniforms(c, 6, 11, 0, 100, 100, u);
  EXPECT_EQ(Value(u, "lipstick_layer_count"), 1.0f);
  // Style 7 binds both masks by name and takes its intensity from the second colour.
  c.param_.makeup_lip_color_v2 = {1, 0, 0, 0.25f};
  u.clear();
  LipStyleUniforms(c, 7, 11, 12, 100, 100, u);
  EXPECT_EQ(Value(u, "tex_lipMask"), 11.0f);
  EXPECT_EQ(Value(u, "tex_glossDelta"), 12.0f);
  // 0.5 * 0.8 * 0.25 gives 0.1; with the first colour's alpha of 0.5 it would be 0.2.
  EXPECT_FLOAT_EQ(Value(u, "makeup_intensity"), 0.5f * 0.8f * 0.25f);
}

TEST(MakeupFilterLayers, FaceEyeAndBrowSets) {
  C c;
  FaceFrame f;
  f.w = 1280;
  f.h = 720;
  f.landmarks.assign(kSecondGenFloats, 0.0f);
  // Floats 128 and 129 are point 64, placed in the middle of the 1280 by 720 frame.
  f.landmarks[128] = 640;
  f.landmarks[129] = 360;
  f.extra = {128, 72, 1280, 0};
  // Nothing on: every set stays empty and the face points keep their values.
  FaceLayerPhase(c, f);
  EyeBrowPhase(c, f);
  EXPECT_TRUE(f.face_layers.empty() && f.eye.empty() && f.brow.empty());
  EXPECT_EQ(c.face_points, std::vector<float>(6, 0.0f));

  c.tex_flags[C::kShadow] = true;
  c.param_.makeup_intensity_shadow = 0;  // the shadow is off, the highlight on
  c.tex_flags[C::kHighlight] = true;
  c.tex_flags[C::kEyeLiner] = true;
  c.tex_flags[C::kBrow] = true;
  c.param_.makeup_intensity = 0.5f;
  c.param_.makeup_intensity_eyeLiner = 0.8f;
  c.param_.makeup_intensity_blusher = 0.6f;
  c.param_.makeup_intensity_eyeBrow = 0.5f;
  FaceLayerPhase(c, f);
  EyeBrowPhase(c, f);
  // A single active layer brings in the full set of entries, so layers that are off are still
  // sent, with intensity 0.
  EXPECT_EQ(f.face_layers.size(), 32u);
  EXPECT_EQ(f.eye.size(), 34u);
  EXPECT_EQ(f.brow.size(), 9u);
  // The extra points come first and point 64 last, each divided by the frame size: 128 / 1280 and
  // 72 / 720 give 0.1, and 640 / 1280 and 360 / 720 give 0.5.
  EXPECT_EQ(c.face_points, (std::vector<float>{0.1f, 0.1f, 1, 0, 0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(Value(f.face_layers, "makeup_intensity3"), 0.5f);
  EXPECT_EQ(Value(f.face_layers, "makeup_intensity4"), 0.0f);
  // 0.5 * 0.6; the eye set below carries the same product under the same key.
  EXPECT_FLOAT_EQ(Value(f.face_layers, "makeup_intensity"), 0.3f);  // with the blusher's intensity
  EXPECT_FLOAT_EQ(Value(f.eye, "makeup_intensity2"), 0.4f);
  EXPECT_EQ(Value(f.eye, "makeup_intensity1"), 0.0f);
  EXPECT_EQ(Value(f.eye, "makeup_intensity3"), 0.0f);
  for (const char* key : {"makeup11", "makeup12", "makeup13", "makeup14"}) EXPECT_EQ(Value(f.eye, key), 0.0f);
  EXPECT_FLOAT_EQ(Value(f.eye, "makeup_intensity"), 0.3f);
  EXPECT_FLOAT_EQ(Value(f.brow, "makeup_intensity"), 0.25f);
  EXPECT_EQ(Value(f.brow, "update2"), 0.0f);
}

TEST(MakeupFilterLayers, IntensityThresholdIsStrictAboveOneThousandth) {
  // The float 0.001f is about 0.00100000005, slightly above the double 0.001, so it passes a
  // strict comparison made in double. Comparing against 0.001f in float would turn this case off.
  for (auto [intensity, on] : {std::pair{0.0009f, false}, {0.001f, true}, {0.0f, false}}) {
    C c;
    FaceFrame f;
    f.w = f.h = 100;
    f.landmarks.assign(kSecondGenFloats, 0.0f);
    f.extra = {40, 50, 60, 50};
    c.tex_flags[C::kEye] = true;
    c.tex_flags[C::kBlusher2] = true;
    c.param_.makeup_intensity_eye = intensity;
    c.param_.makeup_intensity_blusher = intensity;
    EyeBrowPhase(c, f);
    FaceLayerPhase(c, f);
    EXPECT_EQ(!f.eye.empty(), on) << intensity;
    EXPECT_EQ(!f.face_layers.empty(), on) << intensity;
    if (on) {
      EXPECT_EQ(Value(f.face_layers, "makeup_saihong2"), 1.0f);
    }
  }
}

TEST(MakeupFilterDispatch, BrowWarpNames) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float warp, intensity, type;
    const char* lens;
    // A warp or intensity of 0 ends the call quietly, even with type 7, so the message appears
    // only for a warp that is on. Type 6.9 is cut to 6 and gives lens9, but -0.5 is refused
    // although cutting it would give 0, so the sign counts before truncation.
    bool logged;
  } cases[] = {{1, 1, 3, "lens5", false},   {1, 1, 6.9f, "lens9", false}, {0.3f, 1, 0, "lens0", false},
               {1, 0, 3, "", false},         {1, 1, 7, "", true},          {1, 1, -0.5f, "", true},
               {1, 1, nan, "", true},        {0, 1, 7, "", false}};
  for (const Case& k : cases) {
    C c;
    c.param_.brow_warp = k.warp;
    c.param_.makeup_intensity = k.intensity;
    c.param_.brow_warp_type = k.type;
    FaceFrame f;
    LogCapture log;
    BrowWarpNames(c, f);
    EXPECT_EQ(f.lens, k.lens) << k.type;
    // substr(4) drops "lens", turning lens9 into angles9. The empty name is handled apart because
    // substr(4) on an empty string throws.
    EXPECT_EQ(f.angles, std::string(k.lens).empty() ? "" : "angles" + std::string(k.lens).substr(4)) << k.type;
    EXPECT_EQ(log.Has("brow_warp_type not right!"), k.logged) << k.type;
  }
}

TEST(MakeupFilterPupils, OcclusionLinesGoBeforeTheLastBrace) {
  std::string fs = "void main(){ if (a) { b(); } }";
  const size_t before = fs.size();
  ASSERT_TRUE(InsertPupilOcclusion(fs));
  EXPECT_EQ(fs.size() - before, 127u);
  // The inserted lines end in a semicolon directly before the final brace, and the inner block's
  // own brace stays ahead of them, so they run at the end of main and not inside the if.
  EXPECT_EQ(fs.substr(fs.size() - 2), ";}");
  EXPECT_NE(fs.find("b(); } float occu_value"), std::string::npos);
  // Without a closing brace there is no place to insert, so the call reports failure.
  for (std::string bad : {std::string(), std::string("void main() {")}) EXPECT_FALSE(InsertPupilOcclusion(bad));
}

TEST(MakeupFilterDispatch, TruncationOfFloatChoices) {
  int v = 0;
  // Truncation goes toward zero, so -1.5 gives -1 and not -2. NaN and values beyond the int range
  // are refused because converting them to int is undefined in C++; TruncatedOrZero turns that
  // refusal into 0.
  EXPECT_TRUE(TruncatedInt(7.8f, v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(TruncatedInt(-1.5f, v));
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(TruncatedInt(std::numeric_limits<float>::quiet_NaN(), v));
  EXPECT_FALSE(TruncatedInt(3e9f, v));
  EXPECT_EQ(TruncatedOrZero(-3e9f), 0);
}

}  // namespace
}  // namespace kelo::test
