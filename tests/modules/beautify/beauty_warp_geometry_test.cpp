// The feature warps' arithmetic without GL: the driver's intensities, the measures and uniforms
// of the passes, the mask meshes, index filters and the built-in eye table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/beautify/beauty_warp_geometry.h"
#include "tests/modules/beautify/warp_face.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

namespace bw = beautywarp;

// Lays a pixel-space face out as fractions of a 1280 x 720 frame, x and y interleaved, so point k
// sits at p[2k] and p[2k + 1]. The EXPECT does not stop the test, so a refused face is reported
// here and the caller carries on with whatever p holds.
std::vector<float> Normalised(const std::vector<float>& face) {
  std::vector<float> p;
  EXPECT_TRUE(bw::NormalizedPoints(face, 1280.f, 720.f, bw::kFacePoints, p));
  return p;
}

TEST(FeatureWarpIntensities, FromTheSliders) {
  const struct {
    const char* what;
    bw::FeatureSliders sliders;
    // A pointer to member, so each row checks the single output its slider drives.
    float bw::FeatureIntensities::*field;
    float expected;
  } cases[] = {
      {"mouth 1.0", {1.f}, &bw::FeatureIntensities::mouth, -0.319f},
      {"mouth 0.0", {0.f}, &bw::FeatureIntensities::mouth, 0.2233f},
      {"lip 1.0", {.lip_thick = 1.f}, &bw::FeatureIntensities::lip_thick, 0.72f},
      {"lip 0.0", {.lip_thick = 0.f}, &bw::FeatureIntensities::lip_thick, -0.45f},
      {"brow space 1.0", {.brow_space = 1.f}, &bw::FeatureIntensities::brow_space, -1.47f},
      {"brow height 1.0", {.brow_height = 1.f}, &bw::FeatureIntensities::brow_up, 0.56f},
      {"eye 0.5", {.eye_enlarging_mode3 = 0.5f}, &bw::FeatureIntensities::eye, 0.072f},
      {"eyelid 1.0", {.eye_lid = 1.f}, &bw::FeatureIntensities::eye_lid, 0.24f},
  };
  for (const auto& c : cases) EXPECT_NEAR(bw::FeatureWarpIntensities(c.sliders).*c.field, c.expected, 1e-5f) << c.what;
  // Neutral is not a slider of 0 everywhere: the mouth row at 0.0 gives 0.2233, while the default
  // sliders must give exactly 0 for every feature. The comparison is exact because any residue
  // would count as an intensity.
  const bw::FeatureIntensities neutral = bw::FeatureWarpIntensities({});
  for (float v : {neutral.mouth, neutral.eye, neutral.brow_space, neutral.brow_up, neutral.eye_height,
                  neutral.lip_thick, neutral.brow_thick, neutral.eye_lid})
    EXPECT_EQ(v, 0.f);
}

TEST(FeatureWarpPasses, FrontalFaceMeasures) {
  ModulesHeap();
  const std::vector<float> p = Normalised(FrontalFace());
  const bw::PassMeasures m = bw::MeasureFace(p.data());
  EXPECT_DOUBLE_EQ(m.rmin, 1.0);
  // A face seen straight on has rmin 1 and is not attenuated, whatever weight is passed as the
  // second argument.
  EXPECT_FLOAT_EQ(bw::TurnFactor(m, 0.6), 1.f);
  EXPECT_FLOAT_EQ(bw::LipScale(1.0, 0.1), 2.4894205f);
  EXPECT_FLOAT_EQ(bw::LipScale(1.0, 0.2), 2.5f);

  bw::FloatUniformMap u;
  ASSERT_TRUE(bw::EyePosAndMouthPassUniforms(p.data(), 0.1f, 0.f, u));
  EXPECT_NEAR(u.at("intensity")[0], 0.9958f * 0.1f, 1e-6f);
  // Cleared so that the lookups below can only find what the next pass wrote.
  u.clear();
  ASSERT_TRUE(bw::BrowAndEyeLidPassUniforms(p.data(), 0.3f, 0.f, 1.f, u));
  EXPECT_FLOAT_EQ(u.at("leftRotIntensity")[0], 1.f);
  EXPECT_FLOAT_EQ(u.at("leftRotIntensity_b")[0], 1.f);
  // Skips: all effective intensities negligible.
  u.clear();
  // 0.00005 already counts as nothing. A skipped pass returns false and must leave the map
  // untouched, which the check for an empty map relies on after three refusals in a row.
  EXPECT_FALSE(bw::EyePosAndMouthPassUniforms(p.data(), 0.f, 0.00005f, u));
  EXPECT_FALSE(bw::BrowAndEyeLidPassUniforms(p.data(), 0.f, 0.f, 1.f, u));
  EXPECT_FALSE(bw::MouthPassUniforms(p.data(), 0.00005f, {}, u));
  EXPECT_TRUE(u.empty());
}

TEST(FeatureWarpPasses, TurnedFacesAndFade) {
  ModulesHeap();
  std::vector<float> p = Normalised(FrontalFace());
  // Move the right cheek in until |P4 - P39| is half |P10 - P39|.
  const float c39[2] = {p[78], p[79]};
  // Point 4 is p[8], p[9], point 10 is p[20], p[21] and point 39 is p[78], p[79]. Point 4 is
  // placed on the line from 39 to 10, at half its length.
  p[8] = c39[0] + (p[20] - c39[0]) * 0.5f;
  p[9] = c39[1] + (p[21] - c39[1]) * 0.5f;
  bw::PassMeasures m = bw::MeasureFace(p.data());
  EXPECT_NEAR(m.rmin, 0.5, 1e-6);
  // The factor falls linearly with the turn: 1 - 0.6 * (1 - 0.5) = 0.7 here, and 1 - 0.3 * (1 -
  // 0.5) = 0.85 for the smaller weight.
  EXPECT_NEAR(bw::TurnFactor(m, 0.6), 0.7f, 1e-6f);
  EXPECT_NEAR(bw::TurnFactor(m, 0.3), 0.85f, 1e-6f);
  bw::FloatUniformMap u;
  ASSERT_TRUE(bw::MouthPassUniforms(p.data(), 0.5f, {}, u));
  // The fade is taken from the measures rather than written as a number, so the next check covers
  // only the factors multiplied onto it.
  const float fade = m.fade;
  EXPECT_NEAR(u.at("intensity")[0], fade * 0.55f * 1.2f, 1e-5f) << "boost 1.2";

  // Squeezes further, to a ratio of 0.2. The point is rebuilt from points 39 and 10, which have
  // not moved, so the earlier halving does not compound.
  p[8] = c39[0] + (p[20] - c39[0]) * 0.2f;
  p[9] = c39[1] + (p[21] - c39[1]) * 0.2f;
  u.clear();
  ASSERT_TRUE(bw::BrowAndEyeLidPassUniforms(p.data(), 0.f, 0.2f, -1.f, u));
  // Both rotation intensities were 1 on the frontal face; at this turn they drop, and by different
  // amounts.
  EXPECT_NEAR(u.at("leftRotIntensity")[0], 0.5f, 1e-6f);
  EXPECT_NEAR(u.at("leftRotIntensity_b")[0], 0.3f, 1e-6f);

  // A long chin: q = d1 / d2 = 3.5 fades the mouth out, and the pass still draws.
  p = Normalised(FrontalFace());
  // Both lengths are read before the chin moves, since the next line scales the old chin offset by
  // 3.5 * d2 / d1 to bring d1 to 3.5 times d2.
  const double d2 = bw::MeasureFace(p.data()).d2, d1 = bw::MeasureFace(p.data()).d1;
  p[15] = float(p[79] + (p[15] - p[79]) * (3.5 * d2 / d1));
  // Puts the chin point straight below point 39, so that its distance is purely vertical and the
  // scaling above is exact.
  p[14] = p[78];
  m = bw::MeasureFace(p.data());
  EXPECT_NEAR(m.d1 / m.d2, 3.5, 1e-4);
  EXPECT_NEAR(m.fade, 0.f, 1e-4f);
  u.clear();
  // The requested 0.5 is not negligible, so the pass returns true even though the faded uniform is
  // about 0, unlike the skips on a tiny request.
  EXPECT_TRUE(bw::MouthPassUniforms(p.data(), 0.5f, {}, u));
  EXPECT_NEAR(u.at("intensity")[0], 0.f, 1e-4f);
}

TEST(FeatureWarpPasses, DegenerateFacesGiveFiniteUniforms) {
  ModulesHeap();
  // 75 points in one place: every length between landmarks is zero, so an unguarded ratio of two
  // lengths would come out as NaN or infinity.
  const std::vector<float> p(150, 0.5f);
  bw::FloatUniformMap u;
  ASSERT_TRUE(bw::MouthPassUniforms(p.data(), -0.3f, {}, u));
  ASSERT_TRUE(bw::EyePosAndMouthPassUniforms(p.data(), 0.1f, -0.4f, u));
  ASSERT_TRUE(bw::BrowAndEyeLidPassUniforms(p.data(), 0.3f, 0.2f, 1.f, u));
  ASSERT_TRUE(bw::BrowSpacePassUniforms(p.data(), 0.3f, {}, u));
  ASSERT_TRUE(bw::BrowUpPassUniforms(p.data(), 0.3f, 1.f, {}, u));
  for (const auto& [name, values] : u)
    for (float v : values) EXPECT_TRUE(std::isfinite(v)) << name;
  std::vector<float> out;
  EXPECT_FALSE(bw::NormalizedPoints(p, 0.f, 720.f, 75, out));
  // 148 floats are 74 points, one fewer than the 75 asked for.
  EXPECT_FALSE(bw::NormalizedPoints(std::vector<float>(148), 1280.f, 720.f, 75, out));
}

TEST(MaskMesh, ForeheadAndIndexLists) {
  const std::vector<float> p = Normalised(FrontalFace());
  const std::vector<float> mesh = bw::MaskFaceMesh(p, false);
  ASSERT_EQ(mesh.size(), 2u * bw::kMaskMeshVertices);
  // T, the midpoint of points 35 and 43. The unlowered forehead vertex 245 lies beyond it at T + 3
  // * (T - P39).
  const float tx = (p[70] + p[86]) / 2.f, ty = (p[71] + p[87]) / 2.f;
  EXPECT_NEAR(mesh[2 * 245 + 1], ty + 3.f * (ty - p[79]), 1e-6f);
  EXPECT_NEAR(mesh[2 * 245], tx + 3.f * (tx - p[78]), 1e-6f);

  // A brow face with |p39 - p7| twice |p39 - T| reaches 3.4 D; 1.99 times keeps 3 D.
  std::vector<float> q = p;
  auto at = [&q](int k, float x, float y) {
    q[2 * size_t(k)] = x;
    q[2 * size_t(k) + 1] = y;
  };
  at(39, 0.5f, 0.5f);
  at(35, 0.25f, 0.25f);
  at(43, 0.75f, 0.25f);  // T = (0.5, 0.25), D = (0, -0.25)
  // |p39 - p7| is 0.5 and |p39 - T| is 0.25, a ratio of exactly 2, so the boundary itself takes
  // the longer reach: 0.25 - 3.4 * 0.25 = -0.6.
  at(7, 0.5f, 1.0f);
  float f[14];
  bw::ForeheadPoints(q.data(), true, f);
  EXPECT_FLOAT_EQ(f[0], 0.5f);
  EXPECT_FLOAT_EQ(f[1], 0.25f + 3.4f * -0.25f);
  // The ratio is now 0.4975 / 0.25 = 1.99, just under the boundary, which gives 0.25 - 3 * 0.25 =
  // -0.5.
  at(7, 0.5f, 0.9975f);
  bw::ForeheadPoints(q.data(), true, f);
  EXPECT_FLOAT_EQ(f[1], 0.25f + 3.f * -0.25f);

  // Thirteen indices: the triangles (0, 115, 116), (100, 116, 117), (128, 245, 3) and (128, 129,
  // 3), then a lone 7. The filters keep or drop whole triangles in order, and the incomplete one
  // at the end is never kept.
  const std::vector<uint16_t> ebo = {0, 115, 116, 100, 116, 117, 128, 245, 3, 128, 129, 3, 7};
  std::vector<uint16_t> out;
  bw::EyeRegionTriangles(ebo, out);
  EXPECT_EQ(out, (std::vector<uint16_t>{0, 115, 116}));
  bw::BrowTriangles(ebo, out);
  EXPECT_EQ(out, (std::vector<uint16_t>{0, 115, 116, 100, 116, 117, 128, 245, 3}));
  // Two indices make no triangle, and the result of the previous call must not survive in the
  // output.
  bw::BrowTriangles({1, 2}, out);
  EXPECT_TRUE(out.empty());
}

TEST(MaskMesh, ClampingAndTheBuiltInEyeTable) {
  // Only the second value of each pair is clamped: 0 rises to 0.0161, 1 falls to 0.9758, a value
  // already on the limit stays, and the first coordinate 1.2 passes through.
  std::vector<float> uv = {0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 1.2f, 0.0161f};
  bw::ClampSecondCoordinates(uv);
  EXPECT_EQ(uv, (std::vector<float>{0.5f, 0.0161f, 0.5f, 0.9758f, 0.5f, 0.5f, 1.2f, 0.0161f}));
  const std::vector<float>& t = bw::BuiltInEyeTable();
  ASSERT_EQ(t.size(), 2u * bw::kMaskMeshVertices);
  const float first[] = {0.642684f, 0.593277f, 0.637290f, 0.551322f, 0.628013f, 0.509290f, 0.616113f, 0.468240f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(t[size_t(i)], first[i]);
  EXPECT_FLOAT_EQ(t[564], 0.711374f);
  EXPECT_FLOAT_EQ(t[565], 0.699691f);
  // The second coordinates already lie within the limits the clamp applies, so the table can be
  // used without clamping it.
  for (size_t i = 0; i < t.size(); i += 2) {
    EXPECT_TRUE(t[i] >= 0.161f && t[i] <= 0.841f) << i;
    EXPECT_TRUE(t[i + 1] >= 0.0161f && t[i + 1] <= 0.9758f) << i;
  }
}

TEST(EyeMaskV2, ArcAnchorsExtensionAndExtraPoints) {
  const float* a = bw::EyeTemplateAnchors();
  EXPECT_NEAR(a[0], 412.180481f, 1e-3f);
  EXPECT_NEAR(a[1], 378.853912f, 1e-3f);
  EXPECT_NEAR(a[2], 160.171967f, 1e-3f);
  EXPECT_NEAR(a[3], 375.969818f, 1e-3f);
  // Eye centres placed on the anchors: the arc keeps its template coordinates.
  std::vector<float> face = FrontalFace();
  // All four landmarks go to the same spot, so their centre is the anchor however they are
  // weighted.
  for (int k : {22, 23, 25, 26}) {
    face[2 * size_t(k)] = a[0];
    face[2 * size_t(k) + 1] = a[1];
  }
  for (int k : {16, 17, 19, 20}) {
    face[2 * size_t(k)] = a[2];
    face[2 * size_t(k) + 1] = a[3];
  }
  const float w = 1280.f, h = 720.f;
  std::vector<float> mesh;
  // The 40 extra floats are 20 points at (64, 64) in pixels. The mesh comes back as fractions of
  // the frame, hence the divisions by w and h in the checks.
  ASSERT_TRUE(bw::EyeMeshV2(face, w, h, bw::EyeArcTemplate(), a, std::vector<float>(40, 64.f), mesh));
  ASSERT_EQ(mesh.size(), 2u * 129);
  EXPECT_NEAR(mesh[2 * 73], 65.f / w, 1e-5f);
  EXPECT_NEAR(mesh[2 * 73 + 1], 329.f / h, 1e-5f);
  EXPECT_FLOAT_EQ(mesh[2 * 128], 64.f / w);
  // Vertex 80 lies on the ray from the centre through landmark 0 at 1.1 times its distance.
  float cx = 0.f, cy = 0.f;
  for (int k : {29, 33, 37, 41}) {
    cx += face[2 * size_t(k)] * 0.25f;
    cy += face[2 * size_t(k) + 1] * 0.25f;
  }
  EXPECT_NEAR(mesh[160], (cx + (face[0] - cx) * 1.1f) / w, 1e-5f);
  // Vertex 95 extends arc vertex 73, whose x is 65 pixels, to 1.6 times its distance from the same
  // centre.
  EXPECT_NEAR(mesh[2 * 95], (cx + (65.f - cx) * 1.6f) / w, 1e-5f);
  // Coincident anchors are refused.
  const float same[4] = {1.f, 1.f, 1.f, 1.f};
  // With both anchors in one place there is no length between them to scale the template by.
  EXPECT_FALSE(bw::EyeMeshV2(face, w, h, bw::EyeArcTemplate(), same, {}, mesh));
  EXPECT_FALSE(bw::EyeMeshV2(std::vector<float>(144), w, h, bw::EyeArcTemplate(), a, {}, mesh));
}

}  // namespace
}  // namespace kelo::test
