#include <cmath>

#include "core/frame/face_object.h"
#include "tests/core/frame/face_fixture.h"
#include "tflib/tongue_classification.h"

namespace kelo::test {
namespace {

// Object.keys lists such names in the order they were first set, so this string pins the writing
// order as well as the set of keys. Counting from 0, "expression" is at 10, which the tongue test
// relies on.
constexpr const char* kFaceKeys =
    "face_identifier,face_ord,face_count,translation,rotation,translation_v2,rotation_v2,translation_aligned,"
    "rotation_aligned,focal_length,expression,landmarks_origin,landmarks,landmarks_ar,pupil_pos,eye_rotation,"
    "rotation_mode,expression_aligned,mat_rigid,mat_face_camera_rotation,frame_id,w,h,w_dde,h_dde,"
    "tracker_space_w,tracker_space_h,ar_mesh,g_mirror_mode,flip_y,is_last";

// Unlike a tracked face, this object has "identity" but no face_count, is_last or
// landmarks_origin.
constexpr const char* kAvatarKeys =
    "face_identifier,face_ord,translation,rotation,expression,translation_aligned,rotation_aligned,"
    "expression_aligned,focal_length,identity,landmarks,landmarks_ar,pupil_pos,mat_rigid,"
    "mat_face_camera_rotation,frame_id,w,h,tracker_space_w,tracker_space_h";

class FaceObjects : public FaceTest {
 protected:
  std::vector<DukValue> Build(int frame_id = 42) {
    std::vector<DukValue> faces;
    // Stale entries put there on purpose: the call has to replace the list, not append to it, and
    // has to empty it when there is no face.
    indices = {9, 9};
    EXPECT_TRUE(SetFaceParamsFromFaceProcessor(frame_id, -1, -1, faces, indices));
    return faces;
  }
  std::vector<int> indices;
};

TEST_F(FaceObjects, EachStandInFaceCarriesItsKeysInWritingOrder) {
  TrackFaces(3);
  g_context.g_image_w = 720;
  g_context.g_image_h = 1280;
  g_context.m_ai_width = 8;
  g_context.m_ai_height = 4;
  g_context.m_rotation_mode = 2;
  const std::vector<DukValue> faces = Build();
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));
  for (int k = 0; k < 3; ++k) {
    const DukValue& f = faces[size_t(k)];
    SCOPED_TRACE(k);
    EXPECT_EQ(Eval(f, "Object.keys(f).join(',')"), kFaceKeys);
    // The identifier is a string while the ordinal is a number, and is_last is 1 for the final
    // face only: face 2 of 3 gives ["2",2,3,1].
    EXPECT_EQ(Json(f, "[f.face_identifier, f.face_ord, f.face_count, f.is_last]"),
              "[\"" + std::to_string(k) + "\"," + std::to_string(k) + ",3," + (k == 2 ? "1" : "0") + "]");
    EXPECT_EQ(Json(f, "f.translation"), "[" + std::to_string(10 + k) + ",20,30]");
    EXPECT_EQ(Json(f, "[f.rotation, f.rotation_aligned, f.translation_aligned.length]"), "[[0,0,0,1],[0,0,0,1],3]");
    EXPECT_EQ(Eval(f, "f.expression.length + ',' + f.expression_aligned.length"), "46,46");
    // The coefficient started as a float, so it is compared with a tolerance: for face 2 it is
    // 0.01 * (3 + 2) = 0.05.
    EXPECT_EQ(Eval(f, "Math.abs(f.expression[3] - " + std::to_string(0.01 * (3 + k)) + ") < 1e-6"), "true");
    EXPECT_EQ(Json(f, "f.landmarks_ar"), "[" + std::to_string(1 + k) + ",2,3,4,5,6]");
    EXPECT_EQ(Json(f, "f.pupil_pos"), "[0.25,0.75]");
    EXPECT_EQ(Eval(f, "f.landmarks_origin.length + ',' + f.landmarks.length"), "150,150");
    EXPECT_EQ(Eval(f, "f.landmarks_origin[0]"), std::to_string(1 + k));
    EXPECT_EQ(Eval(f, "f.eye_rotation.length + ',' + f.mat_rigid.length"), "4,16");
    // w and h come from g_image_w and g_image_h, w_dde and h_dde from the AI size; the four
    // numbers differ so that a mix-up would show.
    EXPECT_EQ(Json(f, "[f.frame_id, f.w, f.h, f.w_dde, f.h_dde, f.rotation_mode, f.g_mirror_mode, f.flip_y]"),
              "[42,720,1280,8,4,2,0,false]");
    EXPECT_NEAR(std::stod(Eval(f, "f.focal_length")), w.FocalLength(), 1e-6);
    EXPECT_EQ(Eval(f, "typeof f.ar_mesh"), "object");
    EXPECT_EQ(Eval(f, "Array.isArray(f.translation) && !(f.translation instanceof Float32Array)"), "true");
  }
  // The landmarks are the wrapper's "landmarks_flipy" answer.
  const std::vector<float> flipped = w.FaceProcessorGet(1, "landmarks_flipy", true, true);
  // The expected number goes through the script too, so both sides are printed by the same rules:
  // "3.000000" and 3 both become "3".
  EXPECT_EQ(Eval(faces[1], "f.landmarks[1]"), Eval(faces[1], std::to_string(flipped[1])));
}

TEST_F(FaceObjects, NoFaceLeavesBothListsEmpty) {
  Track(nlohmann::json::array());
  EXPECT_TRUE(Build().empty());
  EXPECT_TRUE(indices.empty());
}

// There is still one object per face, but without keys: "object0" is the type followed by the key
// count.
TEST_F(FaceObjects, NativeImplementationGivesEmptyObjects) {
  TrackFaces(2);
  g_context.m_item_native_impl = true;
  const std::vector<DukValue> faces = Build();
  ASSERT_EQ(faces.size(), 2u);
  for (const DukValue& f : faces) EXPECT_EQ(Eval(f, "typeof f + Object.keys(f).length"), "object0");
}

TEST_F(FaceObjects, RigidMatrixIsColumnMajorPose) {
  nlohmann::json turned = StandInFace(0);
  // The quaternion is stored x, y, z, w, so a turn about z by 0.5 is (0, 0, sin 0.25, cos 0.25).
  const float s = std::sin(0.25f), c = std::cos(0.25f);  // half of a 0.5 rad turn about z
  turned["rotation"] = {0.0, 0.0, s, c};
  turned["translation"] = {1.5, -2.0, 3.0};
  // Neither element is a pair starting with a string, so the braces make a JSON array of two
  // faces, not an object.
  Track({StandInFace(0), turned});
  const std::vector<DukValue> faces = Build();
  ASSERT_EQ(faces.size(), 2u);
  // Each run of four values is one column, which puts the translation at elements 12 to 14.
  EXPECT_EQ(Json(faces[0], "f.mat_rigid"), "[1,0,0,0,0,1,0,0,0,0,1,0,10,20,30,1]");
  const double a = 0.5;
  const std::string expect = "[" + std::to_string(std::cos(a)) + "," + std::to_string(std::sin(a)) + ",0,0," +
                             std::to_string(-std::sin(a)) + "," + std::to_string(std::cos(a)) +
                             ",0,0,0,0,1,0,1.5,-2,3,1]";
  // The pose went through floats and the expected text has six decimals, so both sides are rounded
  // to six: cos 0.5 becomes 0.877583 on each.
  EXPECT_EQ(Json(faces[1], "f.mat_rigid.map(function (v) { return Math.round(v * 1e6) / 1e6; })"),
            Json(faces[1], expect + ".map(function (v) { return Math.round(v * 1e6) / 1e6; })"));
}

// The four values are a 2x2 matrix; mode 2 negates that of mode 0, and mode 3 that of mode 1. Odd
// modes swap the sides of the tracker space, 720x1280 becoming 1280x720. The faces are tracked
// once and rebuilt per mode, so the mode counts at build time.
TEST_F(FaceObjects, OrientationFollowsTheRotationMode) {
  TrackFaces(1);
  g_context.g_image_w = 720;
  g_context.g_image_h = 1280;
  struct Case {
    int mode;
    const char* rotation;
    const char* space;
  } cases[] = {{0, "[-1,0,0,-1]", "[720,1280]"},
               {1, "[0,-1,1,0]", "[1280,720]"},
               {2, "[1,0,0,1]", "[720,1280]"},
               {3, "[0,1,-1,0]", "[1280,720]"}};
  for (const Case& c : cases) {
    g_context.m_rotation_mode = c.mode;
    const std::vector<DukValue> faces = Build();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(Json(faces[0], "f.mat_face_camera_rotation"), c.rotation) << c.mode;
    EXPECT_EQ(Json(faces[0], "[f.tracker_space_w, f.tracker_space_h]"), c.space) << c.mode;
  }
}

TEST_F(FaceObjects, FlipYNeedsTheEnabledBufferMatrix) {
  TrackFaces(1);
  g_context.m_buf_mat.flip_y = 1;
  EXPECT_EQ(Eval(Build()[0], "f.flip_y"), "false");
  g_context.m_buf_mat.enabled = 1;
  EXPECT_EQ(Eval(Build()[0], "f.flip_y"), "true");
}

TEST_F(FaceObjects, TongueRuleMakesFiftySixValuesFromTheTable) {
  // Fifty coefficients, more than the 46 the tongue rule keeps, to show that the surplus is
  // dropped and not pushed along.
  nlohmann::json longer = StandInFace(1);
  longer["expression"] = std::vector<float>(50, 0.5f);
  Track({StandInFace(0), longer});
  g_context.m_tongue_results.assign(20, 0.f);
  // Thirty-seconds are exact in binary, so the values can be compared as text further down.
  for (int i = 0; i < 20; ++i) g_context.m_tongue_results[size_t(i)] = float(i) / 32.f;
  const std::vector<float> before = g_context.m_tongue_results;

  // Switch off: the coefficients as reported, the table untouched.
  g_context.m_tongue_model_loaded = 1;
  std::vector<DukValue> faces = Build();
  EXPECT_EQ(Eval(faces[1], "f.expression.length + ',' + f.expression_aligned.length"), "50,50");
  EXPECT_EQ(g_context.m_tongue_results, before);

  g_context.m_tongue_tracking = 1;
  faces = Build();
  // The first 46 coefficients stay and ten table values follow, 56 in all. Face k reads entries
  // 10k to 10k + 9, so expression[46] of face 1 is 10/32. The table still holds the values set
  // above, since no AI image is set in this test.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(Eval(faces[size_t(k)], "f.expression.length + ',' + f.expression_aligned.length"), "56,56");
    EXPECT_EQ(Json(faces[size_t(k)], "f.expression.slice(46)"), Json(faces[size_t(k)], "f.expression_aligned.slice(46)"));
    std::string slot = "[";
    for (int i = 0; i < 10; ++i) slot += (i ? "," : "") + std::to_string(10 * k + i) + "/32";
    EXPECT_EQ(Json(faces[size_t(k)], "f.expression.slice(46)"), Json(faces[size_t(k)], slot + "]"));
  }
  EXPECT_EQ(Eval(faces[1], "f.expression[45]"), "0.5");
  // The property keeps its first place when the rule rewrites it.
  EXPECT_EQ(Eval(faces[0], "Object.keys(f).indexOf('expression')"), "10");
}

// Tongue scores from a loaded model, stored with their left and right columns exchanged unless
// the buffer orientation mirrors x.
class TongueScores : public FaceObjects {
 protected:
  void SetUp() override {
    FaceObjects::SetUp();
    // Ten distinct scores, so that any wrong exchange of two of them changes the result.
    const std::vector<float> net = {0.9f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.05f, 0.15f, 0.25f};
    const std::string bundle = nlohmann::json{{"kind", "tflite"}, {"outputs", {{0.0f}, net}}}.dump();
    ASSERT_TRUE(w.TongueModelInit(bundle.data(), int(bundle.size()))) << bundle;
    // Sized before its address is taken below, because assigning may move the storage. The frame
    // context and the AI plane both point into it, so it must not be resized until the test is
    // over.
    pixels.assign(size_t(64) * 64 * 4, 128);
    TDetectorInputImage& img = w.FrameContext().detector_input;
    img.format = 0;
    img.width = img.height = 64;
    img.packed.data = pixels.data();
    img.packed.stride = 64 * 4;
    g_context.m_ai_planes[0] = pixels.data();
    g_context.m_tongue_tracking = 1;
  }
  void TearDown() override {
    w.TongueModelInit("{", 1);  // leaves no model
    FaceObjects::TearDown();
  }
  // Both runs start from reset coefficients and an empty table, with the buffer matrix enabled, so
  // flip_x is the only difference between them.
  std::vector<float> Scores(int flip_x) {
    tongue_tflite_reset_coefs();
    g_context.m_buf_mat.enabled = 1;
    g_context.m_buf_mat.flip_x = flip_x;
    g_context.m_tongue_results.clear();
    Build();
    return g_context.m_tongue_results;
  }
  std::vector<uint8_t> pixels;
};

TEST_F(TongueScores, LeftAndRightColumnsSwapWithoutMirroredX) {
  TrackFaces(1);
  const std::vector<float> mirrored = Scores(1);
  const std::vector<float> plain = Scores(0);
  ASSERT_EQ(mirrored.size(), 10u);
  ASSERT_EQ(plain.size(), 10u);
  // Were these two scores equal, the exchange checked below could not be seen.
  ASSERT_NE(mirrored[1], mirrored[3]);
  // Entry 0 stands alone and 1 to 9 form three rows of three, whose outer entries trade places:
  // plain[1] is mirrored[3], while 2, 5 and 8 stay.
  const int swapped[10] = {0, 3, 2, 1, 6, 5, 4, 9, 8, 7};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(plain[size_t(i)], mirrored[size_t(swapped[i])]) << i;
}

TEST_F(TongueScores, NoScoringWithoutAnAIImage) {
  TrackFaces(1);
  g_context.m_ai_planes[0] = nullptr;
  // A marker in a table already the right size for one face: if Build() cleared or scored it, the
  // sevens would be gone.
  g_context.m_tongue_results.assign(10, 7.f);
  Build();
  EXPECT_EQ(g_context.m_tongue_results, std::vector<float>(10, 7.f));
}

class AvatarFace : public FaceTest {
 protected:
  DukValue Build(const AvatarFaceInput& in, int width = 640, int height = 480) {
    std::vector<DukValue> faces;
    SetFaceParamsFromAvatarInfo(in, 7, width, height, faces);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; hence
    // the check for an empty list on the next line.
    EXPECT_EQ(faces.size(), 1u);
    return faces.empty() ? DukValue() : faces[0];
  }
  float translation[3] = {1.f, 2.f, 3.f};
  float rotation[4] = {0.f, 0.f, 0.f, 1.f};
  float expression[56] = {};
  float pupil[2] = {0.5f, 0.25f};
  // The input points at the arrays above, so a test can change them right up to Build().
  AvatarFaceInput input{translation, rotation, expression, pupil};
};

TEST_F(AvatarFace, OneObjectFromTheRecord) {
  for (int i = 0; i < 56; ++i) expression[i] = float(i) / 64.f;
  g_context.g_image_w = 1280;
  g_context.g_image_h = 720;
  const DukValue f = Build(input);
  EXPECT_EQ(Eval(f, "Object.keys(f).join(',')"), kAvatarKeys);
  // w and h are the arguments of Build(), while the tracker space comes from the context's image
  // size. The identifier is the number 0 here, not a string as for a tracked face.
  EXPECT_EQ(Json(f, "[f.face_identifier, f.face_ord, f.frame_id, f.w, f.h, f.tracker_space_w, f.tracker_space_h]"),
            "[0,0,7,640,480,1280,720]");
  EXPECT_EQ(Json(f, "f.mat_rigid"), "[1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1]");
  EXPECT_EQ(Json(f, "f.mat_face_camera_rotation"), "[-1,0,0,-1]");
  EXPECT_EQ(Json(f, "[f.identity.length, f.landmarks.length, f.landmarks_ar.length, f.pupil_pos]"),
            "[32,150,150,[0.5,0.25]]");
  EXPECT_EQ(Eval(f, "f.identity.concat(f.landmarks, f.landmarks_ar).every(function (v) { return v === 0; })"), "true");
  // 56 coefficients go in, but without the tongue rule 46 come out. Sixty-fourths are exact, so
  // 45/64 * 64 prints as 45.
  EXPECT_EQ(Eval(f, "f.expression.length + ',' + f.expression_aligned.length + ',' + f.expression[45] * 64"),
            "46,46,45");
}

// A table of 20 holds slots for faces 0 and 1. Face 1 starts at entry 10, so its 0.75 lands at
// expression[46]. Face -1 has no slot and face 2 would need entries 20 to 29, so both fall back to
// the 46 plain coefficients, as does the empty table.
TEST_F(AvatarFace, TongueRuleNeedsTheQueriedFacesSlot) {
  g_context.m_tongue_tracking = 1;
  g_context.m_tongue_model_loaded = 1;
  EXPECT_EQ(Eval(Build(input), "f.expression.length"), "46");  // empty table
  g_context.m_tongue_results.assign(20, 0.f);
  g_context.m_tongue_results[10] = 0.75f;
  g_context.m_tongue_face = 1;
  const DukValue f = Build(input);
  EXPECT_EQ(Eval(f, "f.expression.length + ',' + f.expression_aligned.length + ',' + f.expression[46]"),
            "56,56,0.75");
  g_context.m_tongue_face = -1;
  EXPECT_EQ(Eval(Build(input), "f.expression.length"), "46");
  g_context.m_tongue_face = 2;
  EXPECT_EQ(Eval(Build(input), "f.expression.length"), "46");
}

// The missing rotation reads as the quaternion (0, 0, 0, 1), which is no turn, so mat_rigid comes
// out as the identity with a zero translation.
TEST_F(AvatarFace, MissingArraysReadAsZerosAndTheIdentity) {
  const DukValue f = Build(AvatarFaceInput{});
  EXPECT_EQ(Json(f, "[f.translation, f.rotation, f.pupil_pos, f.expression.length]"),
            "[[0,0,0],[0,0,0,1],[0,0],46]");
  EXPECT_EQ(Json(f, "f.mat_rigid"), "[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]");
}

}  // namespace
}  // namespace kelo::test
