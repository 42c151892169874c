// The input image pass's entry into the CPU face warp: type rounding, parameter reading,
// refusals and the held border.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "face_fixtures.h"
#include "modules/global/face_warp/run_cpu_face_warp.h"

namespace kelo {
namespace {

// Cells a side, so a grid holds (kN + 1) * (kN + 1) = 4225 points. A point sits at index i * (kN +
// 1) + j, with i running along x and j along y.
constexpr int kN = 64;

// The cases fit floor(value + 0.5): -0.5 gives 0, where std::round would give -1, and -5.2 gives
// floor(-4.7) = -5. NaN and 1e20 have no int value, so both must come back as INT_MIN, which
// matches none of the types used below.
TEST(CpuFaceWarpType, RoundsHalfUp) {
  const struct {
    float value;
    int type;
  } cases[] = {{2.4f, 2}, {2.6f, 3}, {0.6f, 1}, {1.4f, 1}, {-0.6f, -1}, {-5.2f, -5}, {-0.5f, 0}, {4.f, 4}};
  for (const auto& c : cases) EXPECT_EQ(CpuFaceWarpType(c.value), c.type) << c.value;
  EXPECT_EQ(CpuFaceWarpType(NAN), INT_MIN);
  EXPECT_EQ(CpuFaceWarpType(1e20f), INT_MIN);
}

// Neutral settings for type -1: strengths in the first list rest at 0, those in the second at 0.5.
// Tests copy the map and change the keys they need. Optional keys such as g_intensity_lower_jaw
// are not in it, so a test that wants one has to add it.
CpuWarpParams Type4Params() {
  CpuWarpParams p;
  for (const char* key :
       {"g_intensity_eye", "g_intensity_eye_v2", "g_intensity_face", "g_intensity_face_v2", "g_intensity_face_narrow",
        "g_intensity_face_small", "g_intensity_face_narrow_v2", "g_intensity_face_small_v2", "g_intensity_face_short",
        "g_intensity_face_v", "g_intensity_face_oval", "g_intensity_face_long", "g_intensity_face_circle",
        "g_intensity_nose", "g_intensity_nose_v2", "g_intensity_smile", "g_intensity_canthus", "g_face_scale"}) {
    p[key] = {0.f};
  }
  for (const char* key : {"g_intensity_chin_v2", "g_intensity_lip_thick", "g_intensity_eye_height",
                          "g_intensity_forehead", "g_intensity_forehead_v2", "g_intensity_chin", "g_intensity_mouth",
                          "g_intensity_mouth_v2", "g_intensity_philtrum", "g_intensity_long_nose",
                          "g_intensity_eye_space", "g_intensity_eye_rotate"}) {
    p[key] = {0.5f};
  }
  p["standardLength"] = {0.35f};
  return p;
}

// Settings for type -5. Unlike Type4Params they are not neutral: the border test expects the face
// to move with them as they stand.
CpuWarpParams Type3Params() {
  CpuWarpParams p;
  for (const char* key : {"g_intensity_eye", "g_intensity_eye_v2", "g_intensity_chin_v2", "g_intensity_face_v2",
                          "g_intensity_lip_thick", "g_intensity_eye_height", "g_eye_scale"}) {
    p[key] = {0.5f};
  }
  p["g_intensity_face"] = {0.8f};
  p["g_face_scale"] = {0.3f};
  p["standardLength"] = {0.4f};
  p["dims"] = {1280.f / 720.f, 1.f};
  p["eye_scale"] = {0.7f};
  p["eye_radius0"] = {0.09f};
  p["eye_radius1"] = {0.1f};
  return p;
}

// One set serves types 0, 1 and 2. xy_a needs two floats; the refusal test cuts it to one.
CpuWarpParams Type0Params() {
  return {{"myparameter", {0.8f}},
          {"myparameter1", {1.f}},
          {"myparameter2", {0.9f}},
          {"xy_a", {1.7777778f, 1.f}},
          {"image_ratio_to_std_size_inv", {1.f}}};
}

// Landmarks are x, y pairs in a flat vector, so the count is half its size: 150 floats are 75
// landmarks. n is separate from the grid so that a test can pass a cell count that disagrees with
// the grid's points.
bool Warp(WarpGrid& grid, const std::vector<float>& lm, int type, const CpuWarpParams& params, int n = kN) {
  return RunCpuFaceWarp(grid, n, lm.data(), int(lm.size() / 2), type, params, test::kImageW, test::kImageH);
}

// The grid must have kN cells a side. The 1e-6 threshold keeps rounding noise from counting as
// movement; tests that need an untouched grid compare MaxDiff with exactly 0 instead.
bool Moved(const WarpGrid& grid) { return test::MaxDiff(grid, test::IdentityGrid(kN)) > 1e-6; }

TEST(RunCpuFaceWarp, NeutralType4ParametersLeaveTheIdentityGrid) {
  WarpGrid grid = test::IdentityGrid(kN);
  EXPECT_TRUE(Warp(grid, test::FrontalFace(), -1, Type4Params()));
  EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0);
}

TEST(RunCpuFaceWarp, EachProgrammeMovesTheFaceAndHoldsTheBorder) {
  CpuWarpParams strong4 = Type4Params();
  strong4["g_intensity_face"] = {1.f};
  strong4["g_intensity_face_small"] = {1.f};
  strong4["g_intensity_chin"] = {1.f};
  strong4["standardLength"] = {0.6f};  // big enough for the chin moves to reach the bottom edge
  const struct {
    int type;
    CpuWarpParams params;
  } cases[] = {{-1, strong4}, {-5, Type3Params()}, {0, Type0Params()}, {1, Type0Params()}, {2, Type0Params()}};
  const WarpGrid identity = test::IdentityGrid(kN);
  for (const auto& c : cases) {
    for (const test::NamedFace& face : test::WellFormedFaces()) {
      WarpGrid grid = identity;
      ASSERT_TRUE(Warp(grid, face.landmarks, c.type, c.params)) << c.type;
      EXPECT_TRUE(Moved(grid)) << c.type << " " << face.name;
      EXPECT_TRUE(test::AllFinite(grid));
      for (int k = 0; k <= kN; ++k) {
        // Names one point on each of the four edges: k = 2 gives 130 and 194 for j = 0 and j = kN,
        // then 2 and 4162 for i = 0 and i = kN. The comparison is exact, since a held border point
        // must keep its value, not merely stay close.
        for (int idx : {k * (kN + 1), k * (kN + 1) + kN, k, kN * (kN + 1) + k}) {
          ASSERT_EQ(grid[idx], identity[idx]) << "type " << c.type << " " << face.name << " border point " << idx;
        }
      }
    }
  }
  // Without the held border the large type-4 face drags the bottom edge along.
  FaceWarp fw;
  // Calls the programme directly, without RunCpuFaceWarp, with the strengths raised in strong4. If
  // the bottom edge stayed still here, the border checks above would pass even with nothing
  // holding the border.
  fw.image_size = glm::vec2(test::kImageW, test::kImageH);
  fw.standardLength = 0.6f;
  fw.g_intensity_face = fw.g_intensity_face_small = 1.f;
  fw.g_intensity_chin = 1.f;
  WarpGrid raw = identity;
  const std::vector<float> lm = test::TurnedFace();
  fw.ProcessFaceWarp_Type4_optimized(raw, kN, lm);
  double bottom = 0;
  for (int i = 0; i <= kN; ++i) bottom = std::max(bottom, double(std::fabs(raw[i * (kN + 1) + kN].x - identity[i * (kN + 1) + kN].x)));
  EXPECT_GT(bottom, 1e-4);
}

TEST(RunCpuFaceWarp, OptionalType4StrengthsAreReadWhenPresent) {
  CpuWarpParams p = Type4Params();
  // The control run: the call succeeds without the key and nothing moves, so movement in the
  // second run can come from the added key alone.
  WarpGrid without = test::IdentityGrid(kN);
  EXPECT_TRUE(Warp(without, test::FrontalFace(), -1, p));
  p["g_intensity_lower_jaw"] = {0.9f};
  WarpGrid with = test::IdentityGrid(kN);
  EXPECT_TRUE(Warp(with, test::FrontalFace(), -1, p));
  EXPECT_FALSE(Moved(without));
  EXPECT_TRUE(Moved(with));
}

TEST(RunCpuFaceWarp, RefusalsLeaveTheGridUnchanged) {
  CpuWarpParams missing = Type4Params();
  missing.erase("g_intensity_canthus");
  CpuWarpParams short_pair = Type0Params();
  short_pair["xy_a"] = {1.f};
  CpuWarpParams empty_list = Type3Params();
  empty_list["eye_scale"] = {};
  CpuWarpParams not_finite = Type4Params();
  not_finite["g_intensity_face"] = {INFINITY};
  const std::vector<float> frontal = test::FrontalFace();
  std::vector<float> nan_face = frontal;
  // Floats 20 and 21 are landmark 10, so one bad x coordinate must be enough to refuse the whole
  // face.
  nan_face[20] = NAN;
  // 128 floats make 64 landmarks; the 148 below make 74, one short of the 75 passed at the end of
  // this test.
  const std::vector<float> sixty_four(frontal.begin(), frontal.begin() + 128);
  const std::vector<float> seventy_four(frontal.begin(), frontal.begin() + 148);
  const struct {
    const char* name;
    int type;
    const CpuWarpParams* params;
    const std::vector<float>* lm;
    int n;
  } cases[] = {
      {"missing key", -1, &missing, &frontal, kN},
      {"one float for a pair", 0, &short_pair, &frontal, kN},
      {"empty list", -5, &empty_list, &frontal, kN},
      {"infinite strength", -1, &not_finite, &frontal, kN},
      {"NaN landmark", 1, nullptr, &nan_face, kN},
      {"64 landmarks", 2, nullptr, &sixty_four, kN},
      {"74 landmarks for type 4", -1, nullptr, &seventy_four, kN},
      {"grid size", 0, nullptr, &frontal, kN + 1},
      {"no programme for 3", 3, nullptr, &frontal, kN},
  };
  const CpuWarpParams type4 = Type4Params(), type0 = Type0Params();
  for (const auto& c : cases) {
    // A null params picks a complete set, so that the landmarks, the grid size or the type is what
    // fails. With n = kN + 1 the call claims 66 * 66 = 4356 points while the grid has 4225.
    const CpuWarpParams& params = c.params ? *c.params : (c.type == -1 ? type4 : type0);
    WarpGrid grid = test::IdentityGrid(kN);
    EXPECT_FALSE(Warp(grid, *c.lm, c.type, params, c.n)) << c.name;
    EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0) << c.name;
  }
  WarpGrid grid = test::IdentityGrid(kN);
  EXPECT_FALSE(RunCpuFaceWarp(grid, kN, nullptr, 75, -1, type4, test::kImageW, test::kImageH));
  EXPECT_FALSE(RunCpuFaceWarp(grid, kN, frontal.data(), 75, -1, type4, 0, test::kImageH));
  EXPECT_EQ(test::MaxDiff(grid, test::IdentityGrid(kN)), 0.0);
}

TEST(RunCpuFaceWarp, DegenerateFacesNeverWriteNaNOrInfinity) {
  CpuWarpParams all = Type4Params();
  for (auto& [key, values] : all) {
    // Pushes each strength off its rest value: 0 becomes 0.9 and 0.5 becomes 0.1. standardLength
    // keeps its 0.35.
    if (key != "standardLength") values = {values[0] == 0.f ? 0.9f : 0.1f};
  }
  all["g_intensity_cheekbones"] = {0.9f};
  all["g_intensity_lower_jaw"] = {0.9f};
  all["g_intensity_eye_circle"] = {0.9f};
  const struct {
    int type;
    CpuWarpParams params;
  } cases[] = {{-1, all}, {-5, Type3Params()}, {0, Type0Params()}, {1, Type0Params()}, {2, Type0Params()}};
  for (const auto& c : cases) {
    for (const std::vector<float>& lm : {test::CoincidentFace(), test::HorizontalChinAxisFace()}) {
      WarpGrid grid = test::IdentityGrid(kN);
      // These faces must be accepted, unlike the NaN landmark above, so the programmes themselves
      // have to cope with coincident points, where a zero length can turn a division into NaN.
      EXPECT_TRUE(Warp(grid, lm, c.type, c.params)) << c.type;
      EXPECT_TRUE(test::AllFinite(grid)) << c.type;
    }
  }
}

}  // namespace
}  // namespace kelo
