// The native point getters: the output transform of points (as the script form maps them), its
// plain twin that ignores the frame's orientation, and the extra landmarks of a face.
#include "tests/core/log_capture.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"
#include "utils/hmath.h"

namespace {

using namespace kelo;
using namespace kelo::test;

TEST_F(WrapperTest, NativePointsTransformMapsAsTheScriptForm) {
  const std::vector<float> points = {1, 2, 6, 0, 3};  // an odd last value is copied
  for (int rotation = 0; rotation < 4; ++rotation) {
    for (int flip_x : {0, 1}) {
      for (int flip_y : {0, 1}) {
        SCOPED_TRACE(testing::Message() << rotation << flip_x << flip_y);
        w.FrameContext().buf_mat = VkAIBufferMatrix{rotation, flip_x, flip_y, true};
        std::vector<float> out(2, -1.0f);  // grows to the input's length
        w.PointsTransform(points, 8, 4, out);
        float expect[4];
        HMath::PointsTransformOnGrid(points.data(), 4, 8, 4, flip_x, 1 - flip_y, rotation, expect);
        EXPECT_EQ(out, (std::vector<float>{expect[0], expect[1], expect[2], expect[3], 3}));
        EXPECT_EQ(Json("Vantelisk.PointsTransform([1, 2, 6, 0, 3], 8, 4).ret"),
                  Json("[" + std::to_string(int(out[0])) + "," + std::to_string(int(out[1])) + "," +
                       std::to_string(int(out[2])) + "," + std::to_string(int(out[3])) + ",3]"));

        std::vector<float> plain(8, -1.0f);  // a longer output keeps its tail
        w.PointsTransform_zolvin(points, 8, 4, plain);
        EXPECT_EQ(plain, (std::vector<float>{1, 2, 6, 0, 3, -1, -1, -1}));
      }
    }
  }
  w.FrameContext().buf_mat = VkAIBufferMatrix{};
  std::vector<float> out;
  w.PointsTransform(points, 8, 4, out);
  EXPECT_EQ(out, points);  // copied while the orientation is off
  std::vector<float> same = points;
  w.PointsTransform(same, 8, 4, same);
  EXPECT_EQ(same, points);
  w.PointsTransform({}, 8, 4, out);
  EXPECT_EQ(out, points);
}

TEST_F(WrapperTest, NativeExtraLandmarksOfAFace) {
  LogCapture log;
  EXPECT_TRUE(w.FaceProcessorGetResultLandmarksExtra_Native(0, true).empty());  // no face processor
  EXPECT_FALSE(log.Has("FaceProcessorGetResultLandmarksExtra_Native failed"));

  nlohmann::json face = {{"rect", {1, 1, 3, 2}}, {"score", 0.9}, {"track_id", 3},
                         {"landmarks_extra", {1, 0, 2, 1, 7, 3}}};
  std::vector<uint8_t> bundle = Bytes({{"kind", "face"}, {"frames", {{{"faces", {face}}}}}});
  ASSERT_TRUE(w.AIOnDemandCreateModel(256, bundle));
  EXPECT_TRUE(w.FaceProcessorGetResultLandmarksExtra_Native(0, true).empty());  // no result yet
  EXPECT_TRUE(log.Has("FaceProcessorGetResultLandmarksExtra_Native failed"));

  ASSERT_NE(Infer(VKAITYPE_FACEPROCESSOR), nullptr);
  EXPECT_EQ(w.FaceProcessorGetResultLandmarksExtra_Native(0, true), (std::vector<float>{1, 0, 2, 1, 7, 3}));
  EXPECT_TRUE(w.FaceProcessorGetResultLandmarksExtra_Native(1, true).empty());  // no second face
  // The flag chooses the y flip of the output transform: with none set, true mirrors y about the
  // frame's edges (a height of 4).
  w.FrameContext().buf_mat = VkAIBufferMatrix{0, 0, 0, true};
  EXPECT_EQ(w.FaceProcessorGetResultLandmarksExtra_Native(0, true), (std::vector<float>{1, 4, 2, 3, 7, 1}));
  EXPECT_EQ(w.FaceProcessorGetResultLandmarksExtra_Native(0, false), (std::vector<float>{1, 0, 2, 1, 7, 3}));
  // The script twin maps as the native form does with the flag set.
  EXPECT_EQ(Json("Array.prototype.slice.call(Vantelisk.FaceProcessorGetResultLandmarksExtra(0))"), "[1,4,2,3,7,1]");
  w.FrameContext().buf_mat = VkAIBufferMatrix{};
}

// Without a face result, and for a face the result does not have, a named value is empty and
// the reason is logged; the native forms that reuse a vector leave it empty too.
TEST_F(WrapperTest, FaceValuesOutsideTheResultAreEmptyAndLogged) {
  LoadAll();
  LogCapture log;
  EXPECT_TRUE(w.FaceProcessorGet(0, "landmarks_flipy", true, true).empty());
  EXPECT_TRUE(log.Has("VkAIWrapper:FaceProcessorGet failed!!!, result = nullptr")) << log.text();

  ASSERT_NE(Infer(), nullptr);
  ASSERT_EQ(w.GetFaceNumResult(), 2);
  log.Clear();
  EXPECT_EQ(w.FaceProcessorGet(1, "landmarks_origin", true, true).size(), 150u);
  EXPECT_FALSE(log.Has("FaceProcessorGet failed"));
  std::vector<float> out = {1, 2, 3};
  w.FaceProcessorGet(2, "rotation", true, true, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(log.Has("VkAIWrapper:FaceProcessorGet failed!!!, index = 2 >= face_num = 2")) << log.text();
  EXPECT_TRUE(w.FaceProcessorGet(-1, "rotation", true, true).empty());
}

}  // namespace
