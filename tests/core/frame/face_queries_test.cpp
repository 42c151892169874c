/*
 * Feeds tracking results as JSON through the fixture and compares what the query functions return
 * for faces, tongues, hands and humans with tables or with values worked out here in double. The
 * tests track first and query afterwards, and some write g_context directly to set up tongue
 * results or the buffer matrix. Refused queries are expected to return 0 and leave the caller's
 * memory alone, which is shown by sentinel values placed in the output beforehand. Captured log
 * text tells one refusal from another.
 */
#include <cmath>
#include <cstring>

#include "core/frame/face_queries.h"
#include "core/api/kelo_query_api.h"
#include "core/api/kelo_cxx_api.h"
#include "tests/core/frame/face_fixture.h"

namespace kelo::test {
namespace {

using FaceQueries = FaceTest;

// Independent gaze values of the eye coefficients.
void ExpectedGaze(const std::vector<float>& e, double& vertical, double& horizontal) {
  // The constant 0.5 shifts the vertical sum, so a face with no eye coefficient set has a vertical
  // value of 0.5 rather than 0. Widening the first operand carries the whole sum in double.
  const double v = double(e[12]) + e[13] - e[4] - e[5] + 0.5;
  const double h = double(e[7]) + e[10] - e[6] - e[11];
  // The horizontal part is clamped first and the vertical part gets what is left, so the two
  // magnitudes never add up to more than 1. For the "left and up" case h = -0.4 and v = 0.7, which
  // gives hm = 0.4 and vm = min(0.7, 0.6) = 0.6, so the result is vertical 0.6, horizontal -0.4.
  const double hm = std::min(std::fabs(h), 1.0);
  const double vm = std::min(std::min(std::fabs(v), 1.0), 1.0 - hm);
  // A sum of exactly zero takes the negative branch and gives -0.0, which compares equal to 0.
  vertical = v > 0 ? vm : -vm;
  horizontal = h > 0 ? hm : -hm;
}

// The shortest rotation of (0, 0, -1) onto the gaze direction, from half-angle identities.
std::array<double, 4> ExpectedGazeQuat(double vertical, double horizontal) {
  // Because |vertical| + |horizontal| is at most 1, a * a + b * b is at most 0.25 and the square
  // root keeps a positive argument. The vector (a, b, z) then has length 1 up to rounding.
  const double a = 0.5 * horizontal, b = 0.374 * vertical, z = std::sqrt(1 - a * a - b * b);
  const double len = std::sqrt(a * a + b * b + z * z);
  const double dx = -a / len, dy = -b / len, dz = -z / len;
  // The cosine of the angle between (0, 0, -1) and d is -dz, so this is cos(angle / 2) = sqrt((1 +
  // cos) / 2). It stays above 0.96 for the inputs ExpectedGaze produces, so the division below is
  // well conditioned.
  const double w = std::sqrt((1 - dz) / 2);
  // The axis is the cross product (0, 0, -1) x d = (dy, -dx, 0), and dividing by 2w turns the sine
  // of the angle into the sine of its half. The order is x, y, z, w. Vertical 1 with horizontal 0
  // gives dy = -0.374, w = 0.982 and x = -0.190.
  return {dy * 0.5 / w, -dx * 0.5 / w, 0.0, w};
}

TEST_F(FaceQueries, GazeFollowsTheEyeCoefficients) {
  struct Case {
    // Pairs of coefficient index and value; indices not named stay 0 in the 46-entry vector built
    // below.
    std::vector<std::pair<int, float>> set;
  } cases[] = {
      {{}},                                         // v = 0.5, h = 0
      {{{12, 0.4f}, {13, 0.3f}}},                   // v >= 1: vertical 1
      {{{4, 0.6f}, {5, 0.5f}}},                     // downward
      {{{7, 0.8f}, {10, 0.5f}}},                    // |h| >= 1: vertical 0
      {{{6, 0.3f}, {11, 0.1f}, {12, 0.2f}}},         // left and up
      {{{7, 0.25f}, {4, 0.2f}, {13, 0.05f}}},        // right, v small
  };
  nlohmann::json faces = nlohmann::json::array();
  std::vector<std::vector<float>> coefficients;
  for (const Case& c : cases) {
    std::vector<float> e(46, 0.f);
    for (auto [i, v] : c.set) e[size_t(i)] = v;
    nlohmann::json face = StandInFace(0);
    face["expression"] = e;
    faces.push_back(face);
    coefficients.push_back(e);
  }
  Track(faces);
  for (size_t k = 0; k < coefficients.size(); ++k) {
    SCOPED_TRACE(k);
    double vertical = 0, horizontal = 0;
    ExpectedGaze(coefficients[k], vertical, horizontal);
    float xy[2] = {9.f, 9.f};
    // The return value 1 means success and is not the number of floats written, which is 2 here.
    ASSERT_EQ(vkGetFaceInfo(int(k), "eye_rotation_xy", xy, 2), 1);
    EXPECT_NEAR(xy[0], vertical, 1e-6);
    EXPECT_NEAR(xy[1], horizontal, 1e-6);
    float q[4] = {};
    ASSERT_EQ(vkGetFaceInfoRotated(int(k), "eye_rotation", q, 4), 1);
    const std::array<double, 4> expect = ExpectedGazeQuat(vertical, horizontal);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], expect[size_t(i)], 1e-5) << i;
  }
  float xy[2];
  // Literal checks that do not depend on ExpectedGaze: face 1 has v = 1.2, which clamps to exactly
  // 1, and face 3 has h = 1.3, which uses up the whole budget and leaves vertical at 0.
  EXPECT_EQ(vkGetFaceInfo(1, "eye_rotation_xy", xy, 2), 1);
  EXPECT_EQ(xy[0], 1.f);
  EXPECT_EQ(vkGetFaceInfo(3, "eye_rotation_xy", xy, 2), 1);
  EXPECT_EQ(xy[0], 0.f);
}

TEST_F(FaceQueries, RoomIsCheckedAgainstNum) {
  TrackFaces(1);
  struct Case {
    const char* key;
    int num;
    // The wording is part of what is tested: the last two keys log without spaces after the colons
    // and without the trailing space of the others.
    const char* line;
  } cases[] = {{"eye_rotation", 3, "Not enough container size: 3, require: 4 "},
               {"eye_rotation_xy", 1, "Not enough container size: 1, require: 2 "},
               {"expression_with_tongue", 55, "Not enough container size: 55, require: 56 "},
               {"tongue_direction", 0, "Not enough container size: 0, require: 1 "},
               {"rotation_euler", 2, "Not enough container size: 2, require: 3 "},
               {"expression_type", 0, "Not enough container size: 0, require: 1 "},
               {"emotion", 0, "Not enough container size: 0, require: 1 "},
               {"expression", 45, "Not enough container size:45 require:46"},
               {"rotation", 3, "Not enough container size:3 require:4"}};
  for (const Case& c : cases) {
    // The array is larger than the room any case claims or needs, so a query that wrongly went
    // ahead would still write inside it and show up as a changed out[0].
    float out[64];
    std::fill_n(out, 64, 7.f);
    LogCapture log;
    EXPECT_EQ(vkGetFaceInfo(0, c.key, out, c.num), 0) << c.key;
    EXPECT_TRUE(log.Has(c.line)) << c.key << ": " << log.text();
    EXPECT_EQ(out[0], 7.f) << c.key;
  }
}

TEST_F(FaceQueries, NegativeFaceIndexIsRefused) {
  TrackFaces(1);
  // Tongue data for one face is present, so the refusals below cannot be put down to missing
  // tongue results. The stored face index starts at 0 and has to keep that value after the refused
  // calls.
  g_context.m_tongue_results.assign(10, 0.5f);
  g_context.m_tongue_face = 0;
  for (const char* key : {"eye_rotation", "tongue_direction", "expression_with_tongue", "landmarks_flipy"}) {
    float out[64] = {};
    EXPECT_EQ(vkGetFaceInfo(-1, key, out, 64), 0) << key;
    EXPECT_EQ(out[0], 0.f) << key;
  }
  EXPECT_EQ(g_context.m_tongue_face, 0);
  int code = 5;
  EXPECT_EQ(TongueDirectionDetector(-1, nullptr, &code, 1, false), 0);
  EXPECT_EQ(code, 5);
}

TEST_F(FaceQueries, OtherKeysGoToTheWrapper) {
  TrackFaces(1);
  float out[150];
  LogCapture log;
  // A key that is merely the beginning of "eye_rotation" must not match it; it falls through and
  // is reported as unsupported.
  EXPECT_EQ(vkGetFaceInfo(0, "eye_rot", out, 4), 0);
  EXPECT_TRUE(log.Has("Not supported face info: eye_rot"));
  EXPECT_EQ(vkGetFaceInfo(0, "translation_aligned", out, 3), 1);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{10.f, 20.f, 30.f}));
  EXPECT_EQ(vkGetFaceInfo(0, "landmarks_origin", out, 150), 1);
  EXPECT_EQ(out[0], 1.f);
  EXPECT_EQ(vkGetFaceInfo(1, "landmarks_origin", out, 150), 0);  // no second face
  EXPECT_EQ(vkGetFaceInfo(0, "expression", nullptr, 46), 0);
}

TEST_F(FaceQueries, EulerAnglesOfTheHeadRotation) {
  const float s = std::sin(0.3f), c = std::cos(0.3f);
  // The second and third entries are deliberately not of unit length: sy becomes 2 and -2, outside
  // the domain of asin, so the expected middle angle is plus or minus pi/2. The last is a turn of
  // 0.6 about x, since s and c are taken at the half angle 0.3.
  const std::vector<std::array<float, 4>> rotations = {
      {0, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0.1f, 0.2f, 0.3f, 0.927f}, {s, 0, 0, c}};
  nlohmann::json faces = nlohmann::json::array();
  for (const auto& q : rotations) {
    nlohmann::json face = StandInFace(0);
    face["rotation"] = q;
    faces.push_back(face);
  }
  Track(faces);
  for (size_t k = 0; k < rotations.size(); ++k) {
    SCOPED_TRACE(k);
    const double x = rotations[k][0], y = rotations[k][1], z = rotations[k][2], w = rotations[k][3];
    const double sy = 2 * (w * y - x * z);
    // For the two out-of-range entries the outer angles are atan2(0, -1) = pi. The sign of that
    // zero matters, because a -0 in the first argument would give -pi and miss the tolerance.
    const double expect[3] = {std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)),
                              std::fabs(sy) < 1 ? std::asin(sy) : std::copysign(M_PI / 2, sy),
                              std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z))};
    float e[3] = {};
    ASSERT_EQ(vkGetFaceInfo(int(k), "rotation_euler", e, 3), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], expect[i], 1e-6) << i;
  }
  float e[3];
  ASSERT_EQ(GetFaceRotationEuler(1, e, false), 1);
  EXPECT_EQ(e[1], float(M_PI / 2));
  EXPECT_EQ(GetFaceRotationEuler(9, e, false), 0);
}

TEST_F(FaceQueries, TongueDirectionFromTheTableOrTheTracker) {
  TrackFaces(1);
  int code = -1;
  LogCapture log;
  EXPECT_EQ(vkGetFaceInfo(0, "tongue_direction", &code, 1), 0);
  EXPECT_TRUE(log.Has("No tongue expression data, track face with tongue first."));
  EXPECT_EQ(code, -1);

  // Switch off: the tracker's tongue values (0, .1, ..., .9): t[6] is the first above 0.4.
  g_context.m_tongue_results.assign(10, 0.f);
  // Assigning a table is enough to turn the earlier failure into success, yet the values come from
  // the tracker while the switch is off: a table of zeros would give code 0.
  ASSERT_EQ(vkGetFaceInfo(0, "tongue_direction", &code, 1), 1);
  // Slot 5 holds 0.5, also above the threshold, but slots 0 and 5 carry no direction in the table
  // below, so slot 6 decides.
  EXPECT_EQ(code, 8);

  g_context.m_tongue_tracking = 1;
  // With the buffer matrix enabled, a code is exchanged with its mirror partner (256 with 64, 16
  // with 8, 32 with 128) when flip_x and rotated are both set or both clear. Slot 1 thus gives 64
  // unflipped and unrotated, 256 with the flip alone, and 64 again with both. With the matrix
  // disabled the slot's own code comes back.
  struct Case {
    int slot;
    int buf_enabled, flip_x;
    bool rotated;
    int code;
  } cases[] = {{1, 0, 0, false, 256}, {2, 0, 0, false, 4},   {3, 0, 0, false, 64}, {4, 0, 0, false, 16},
               {6, 0, 0, false, 8},   {7, 0, 0, false, 128}, {8, 0, 0, false, 2},  {9, 0, 0, false, 32},
               {0, 0, 0, false, 0},   {5, 0, 0, false, 0},   {1, 1, 0, false, 64}, {1, 1, 1, false, 256},
               {1, 1, 1, true, 64},   {4, 1, 1, true, 8},    {2, 1, 0, true, 4},   {9, 1, 0, false, 128}};
  for (const Case& c : cases) {
    // The table is cleared for each case so that a single slot lies above 0.4 and the order of the
    // scan cannot affect the code.
    g_context.m_tongue_results.assign(10, 0.f);
    g_context.m_tongue_results[size_t(c.slot)] = 0.5f;
    g_context.m_buf_mat.enabled = uint8_t(c.buf_enabled);
    g_context.m_buf_mat.flip_x = c.flip_x;
    code = -1;
    ASSERT_EQ((c.rotated ? vkGetFaceInfoRotated : vkGetFaceInfo)(0, "tongue_direction", &code, 1), 1);
    EXPECT_EQ(code, c.code) << c.slot << " " << c.buf_enabled << c.flip_x << c.rotated;
  }
  // Exactly 0.4 is not above it.
  g_context.m_buf_mat.Reset();
  g_context.m_tongue_results.assign(10, 0.4f);
  ASSERT_EQ(vkGetFaceInfo(0, "tongue_direction", &code, 1), 1);
  EXPECT_EQ(code, 0);
}

TEST_F(FaceQueries, ExpressionWithTongueAppendsTheFacesSlot) {
  TrackFaces(2);
  float out[56];
  LogCapture log;
  EXPECT_EQ(vkGetFaceInfo(1, "expression_with_tongue", out, 56), 0);
  EXPECT_TRUE(log.Has("No tongue expression data, track face with tongue first."));
  // Each face owns ten consecutive values, so face 1 reads entries 10 to 19 and 56 floats are
  // needed: 46 coefficients followed by 10 tongue values.
  g_context.m_tongue_results.resize(20);
  for (int i = 0; i < 20; ++i) g_context.m_tongue_results[size_t(i)] = float(i);
  for (const char* key : {"expression_with_tongue", "expression_with_tongue_aligned"}) {
    ASSERT_EQ(vkGetFaceInfo(1, key, out, 56), 1) << key;
    EXPECT_NEAR(out[0], 0.01f, 1e-7);  // face 1's first coefficient
    EXPECT_NEAR(out[45], 0.46f, 1e-6);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[46 + i], float(10 + i)) << i;
  }
}

TEST_F(FaceQueries, MasksOfExpressionTypesAndEmotions) {
  nlohmann::json moved = StandInFace(1);
  moved["emotion_types"] = {2, 5};
  Track({StandInFace(0), moved});
  int32_t v = 9;
  // For this key the return value is the mask itself, so 0 is also what a successful read of an
  // empty mask returns; the changed v is what shows that the read took place. Emotions 2 and 5
  // give 4 + 32 = 36 below. The "expression_type" key returns 1 and delivers its mask through v
  // alone.
  EXPECT_EQ(vkGetFaceInfo(0, "emotion", &v, 1), 0);  // read, no bit set
  EXPECT_EQ(v, 0);
  EXPECT_EQ(vkGetFaceInfo(1, "emotion", &v, 1), 36);
  EXPECT_EQ(v, 36);
  EXPECT_EQ(vkGetFaceInfo(0, "expression_type", &v, 1), 1);
  EXPECT_EQ(v, (1 << 3) | (1 << 15));
  EXPECT_EQ(ExpressionDetectorGetResultExpressionType(1, &v, false), 1);
  EXPECT_EQ(v, (1 << 3) | (1 << 15));
}

TEST_F(FaceQueries, CountsIdentifiersAndTheResultObject) {
  EXPECT_EQ(vkIsTracking(), 0);
  EXPECT_EQ(vkGetFaceProcessorResult(), nullptr);
  TrackFaces(2);
  EXPECT_EQ(vkIsTracking(), 2);
  EXPECT_EQ(vkHasFace(), 2);
  EXPECT_NE(vkGetFaceProcessorResult(), nullptr);
  EXPECT_EQ(vkGetFaceIdentifier(5), 1);  // one face at most: any index while tracked
  w.SetMaxFace(2);
  TrackFaces(2);
  const int a = vkGetFaceIdentifier(0), b = vkGetFaceIdentifier(1);
  // Identifiers start at 1 and 0 stands for no face; which of the two faces gets which number is
  // left open.
  EXPECT_TRUE((a == 1 && b == 2) || (a == 2 && b == 1)) << a << " " << b;
  EXPECT_EQ(vkGetFaceIdentifier(2), 0);
  EXPECT_EQ(vkGetFaceIdentifier(-1), 0);
}

TEST_F(FaceQueries, AIQueryKeysReachTheHumanAndHandGetters) {
  const nlohmann::json extra = {
      {"hands", {{{"rect", {3, 2, 1, 1}}, {"score", 0.625}, {"gesture", 5}, {"track_id", 2}}}},
      {"humans",
       {{{"rect", {1, 1, 3, 2}},
         {"track_id", 4},
         {"joint2ds", {1, 0, 2, 3}},
         {"joint3ds", {1, 2, 3}},
         {"mask", {{"width", 2}, {"height", 3}, {"data", {0, 1, 2, 3, 4, 5}}}}}}}};
  Track(nlohmann::json::array(), extra);
  float f[8] = {};
  int32_t i32 = 0;
  // Single values return 1, while the rectangle, joint and mask keys return how many floats were
  // written: 4 for a box, 4 for two 2D joints, and 2 * 3 = 6 for the mask, even when the caller
  // offers room for 8.
  EXPECT_EQ(vkGetAIInfo(0, "hand_score", f, 1), 1);
  EXPECT_EQ(f[0], 0.625f);
  EXPECT_EQ(vkGetAIInfo(0, "hand_type", &i32, 1), 1);
  EXPECT_EQ(i32, 5);
  EXPECT_EQ(vkGetAIInfo(0, "hand_id", &i32, 1), 1);
  EXPECT_EQ(i32, 2);
  EXPECT_EQ(vkGetAIInfo(0, "hand_rect", f, 4), 4);
  EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{3, 2, 1, 1}));  // unrotated: as found
  EXPECT_EQ(vkGetAIInfo(0, "human_joint2ds", f, 8), 4);
  EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{1, 0, 2, 3}));
  EXPECT_EQ(vkGetAIInfo(0, "human_mask", f, 8), 6);
  EXPECT_EQ(f[5], 5.f);
  EXPECT_EQ(vkGetAIInfo(0, "human_mask_w", &i32, 1), 1);
  EXPECT_EQ(i32, 2);

  // Rotated with a quarter-turn buffer orientation: mask sizes exchanged, the box reordered.
  w.FrameContext().buf_mat = VkAIBufferMatrix{1, 0, 0, true};
  EXPECT_EQ(vkGetAIInfoRotated(0, "human_mask_w", &i32, 1), 1);
  EXPECT_EQ(i32, 3);
  // The stored box 3, 2, 1, 1 has its larger corner first, so the ordering checked here must come
  // from the rotated getter.
  EXPECT_EQ(vkGetAIInfoRotated(0, "hand_rect", f, 4), 4);
  EXPECT_LE(f[0], f[2]);
  EXPECT_LE(f[1], f[3]);
  // Asking again without rotation gives the old width, so the exchange belongs to the rotated
  // query and does not alter the stored mask.
  EXPECT_EQ(vkGetAIInfo(0, "human_mask_w", &i32, 1), 1);
  EXPECT_EQ(i32, 2);

  std::fill_n(f, 8, 7.f);
  LogCapture log;
  EXPECT_EQ(vkGetAIInfo(0, "human_rect", f, 3), 0);  // room for 4 needed
  EXPECT_EQ(f[0], 7.f);
  // Five places for six mask values: nothing is copied, not even the part that would fit.
  EXPECT_EQ(vkGetAIInfo(0, "human_mask", f, 5), 0);
  EXPECT_EQ(f[0], 7.f);
  EXPECT_EQ(vkGetAIInfo(5, "hand_score", f, 1), 0);
  EXPECT_TRUE(log.Has("num_hand:1 index:5"));
  EXPECT_EQ(vkGetAIInfo(0, "human_rect", nullptr, 4), 0);
  EXPECT_TRUE(log.Has("pret is null!"));
  log.Clear();
  // An unknown key and a null key are refused without a log line, unlike the null output pointer
  // above, which is why the log is cleared first.
  EXPECT_EQ(vkGetAIInfo(0, "face_rect", f, 4), 0);
  EXPECT_EQ(vkGetAIInfo(0, nullptr, f, 4), 0);
  EXPECT_EQ(log.text(), "");
}

TEST(PreCheckInfoAccessTest, TableSetsCodeAndType) {
  int code = 0;
  uint64_t type = 256;
  bool checked = false, other = true;
  EXPECT_TRUE(PreCheckInfoAccess("human_mask_h", 0, code, type, checked, other));
  EXPECT_EQ(code, 16);
  EXPECT_EQ(type, 512u);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(other);
  code = 0;
  type = 256;
  // A name with no entry for a particular value is still accepted, but code and type keep what the
  // caller put in, so callers must initialise both.
  EXPECT_TRUE(PreCheckInfoAccess("hand", 0, code, type, checked, other));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(type, 256u);
}

}  // namespace
}  // namespace kelo::test
