// vkTrackFace and its tongue variant: how each CPU image is described to the AI library, the
// face count, the forced synchronous mode, the tracking AI types and the tongue score table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_query_api.h"
#include "tests/core/log_capture.h"
#include "tests/core/settings/settings_support.h"

namespace kelo::test {
namespace {

// Each test starts without a face model and loads its own through LoadFaces, so the number of
// faces to expect is visible in the test.
class TrackFaceTest : public ::testing::Test {
 protected:
  // The trace is cleared after the reset, so calls made while models are released do not count
  // towards a test.
  void SetUp() override {
    ResetTrackingState();
    VKAITEST_ClearTrace();
  }
  void TearDown() override { ResetTrackingState(); }

  static void LoadFaces(int n) {
    std::vector<uint8_t> bundle = FaceBundleBytes(n);
    ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(256, bundle));
  }
  // Looks up the frame record anew on each call, so it must be called after the tracking call
  // whose description is wanted.
  static const PipelineContext& Record() { return *g_context.m_multi_buffer.GetFrameData(); }
  static const TDetectorInputImage& Detector() { return *g_context.GetTDetecInputImage(); }
};

TEST_F(TrackFaceTest, EachFormatIsDescribedAsTheAILibraryReadsIt) {
  LoadFaces(1);
  // Large enough for each case that uses it: 642 * 481 * 4 is 1235208 bytes, and the biggest
  // image, 640 x 480 with four bytes per pixel, takes 1228800.
  std::vector<uint8_t> packed(642 * 481 * 4, 7);
  // Split planes: chroma at some distance from luma, with its own stride.
  std::vector<uint8_t> nv12(700 * 480 + 4096 + 704 * 240);
  // The chroma plane starts 336000 + 4096 = 340096 bytes after luma, and its stride of 704 differs
  // from 700. A reader that assumed contiguous planes or one shared stride would give other
  // numbers.
  NV12PlanesFrame planes{nv12.data(), nv12.data() + 700 * 480 + 4096, 700, 704};
  struct Case {
    const char* what;
    int format;
    void* ptr;
    int width, height;
    int ai_format;
    // Bytes per row of plane 0: 640 pixels of four bytes give 2560, while an NV21 luma row of 641
    // pixels stays 641.
    int stride0;
    ptrdiff_t plane1_offset;  // from plane 0; -1: no plane 1
    // For NV21 the chroma row is the width rounded up to even, so 641 gives 642. Its plane starts
    // right after luma, at 641 * 480 = 307680.
    int stride1;
    const char* image_view;  // the converted format, size and strides the stand-in received
  } cases[] = {
      {"BGRA", FRAME_FORMAT_BGRA_BUFFER, packed.data(), 640, 480, AI_IMAGE_BGRA, 2560, -1, 0, ",4,640,480,0,p,2560,0,0,0,0"},
      {"RGBA", FRAME_FORMAT_RGBA_BUFFER, packed.data(), 640, 480, AI_IMAGE_RGBA, 2560, -1, 0, ",3,640,480,0,p,2560,0,0,0,0"},
      {"NV21 odd width", FRAME_FORMAT_NV21_BUFFER, packed.data(), 641, 480, AI_IMAGE_NV21, 641, 307680, 642,
       ",9,641,480,0,p,641,p,642,0,0"},
      {"NV12 planes", FRAME_FORMAT_NV12_PLANES, &planes, 700, 480, AI_IMAGE_NV12, 700, 700 * 480 + 4096, 704,
       ",8,700,480,0,p,700,p,704,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, because the check further down wants exactly one image view from this
    // one call.
    VKAITEST_ClearTrace();
    EXPECT_EQ(vkTrackFace(c.format, c.ptr, c.width, c.height), 1);
    const PipelineContext& r = Record();
    EXPECT_EQ(r.ai_type, uint64_t(VKAITYPE_FACEPROCESSOR));
    EXPECT_EQ(r.pixel_format, c.ai_format);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.stride0, c.stride0);
    // A missing plane 1 is mapped to -1 before any subtraction, so the offset is computed only
    // from two real pointers.
    EXPECT_EQ(r.plane1 ? r.plane1 - r.plane0 : -1, c.plane1_offset);
    EXPECT_EQ(r.stride1, c.stride1);
    EXPECT_EQ(r.plane2, nullptr);
    EXPECT_EQ(r.stride2, 0);
    // The context keeps plane 0 and the size; plane 1 and the format live in the records only.
    EXPECT_EQ(g_context.m_ai_planes[0], r.plane0);
    EXPECT_EQ(g_context.m_ai_planes[1], nullptr);
    EXPECT_EQ(g_context.m_ai_format, 0);
    EXPECT_EQ(g_context.m_ai_width, c.width);
    const TDetectorInputImage& d = Detector();
    EXPECT_EQ(d.format, c.ai_format);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    // The detector image describes its memory differently by format: one packed plane, or luma
    // with an interleaved chroma plane. Only the members that belong to the case are compared.
    if (c.plane1_offset < 0) {
      EXPECT_EQ(d.packed.data, r.plane0);
      EXPECT_EQ(d.packed.stride, c.stride0);
    } else {
      EXPECT_EQ(d.semi.chroma, r.plane1);
      EXPECT_EQ(d.semi.y_stride, c.stride0);
      EXPECT_EQ(d.semi.chroma_stride, c.stride1);
    }
    const auto views = CallsLike({"VKAI_ImageViewInit"});
    ASSERT_EQ(views.size(), 1u);
    // The table strings begin with a comma, and + 1 skips it. The BGRA case thus expects
    // "VKAI_ImageViewInit(4,640,480,0,p,2560,0,0,0,0)".
    EXPECT_EQ(views[0], std::string("VKAI_ImageViewInit(") + (c.image_view + 1) + ")");
  }
}

TEST_F(TrackFaceTest, RefusedImagesRunNoInference) {
  LoadFaces(1);
  std::vector<uint8_t> pixels(64 * 64 * 4, 1);
  // The record and its luma pointer are valid and just the chroma is null, so this case shows that
  // the planes inside the record are checked too.
  NV12PlanesFrame no_chroma{pixels.data(), nullptr, 64, 64};
  struct Case {
    const char* what;
    int format;
    void* ptr;
    int width, height;
    const char* line;
  } cases[] = {
      {"texture", FRAME_FORMAT_TEXTURE, pixels.data(), 64, 64, "invalid input format:1"},
      {"I420", FRAME_FORMAT_I420_BUFFER, pixels.data(), 64, 64, "invalid input format:13"},
      {"negative format", -1, pixels.data(), 64, 64, "invalid input format:-1"},
      {"null pixels", FRAME_FORMAT_BGRA_BUFFER, nullptr, 64, 64, "no image to track"},
      {"null NV12 record", FRAME_FORMAT_NV12_PLANES, nullptr, 64, 64, "no image to track"},
      {"NV12 without chroma", FRAME_FORMAT_NV12_PLANES, &no_chroma, 64, 64, "no image to track"},
      {"zero width", FRAME_FORMAT_RGBA_BUFFER, pixels.data(), 0, 64, "no image to track"},
      {"negative height", FRAME_FORMAT_NV21_BUFFER, pixels.data(), 64, -2, "no image to track"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VKAITEST_ClearTrace();
    LogCapture log;
    // With one face loaded, an image that got through would return 1, so the 0 comes from the
    // refusal and not from an empty scene.
    EXPECT_EQ(vkTrackFaceWithTongue(c.format, c.ptr, c.width, c.height), 0);
    EXPECT_TRUE(log.Has(c.line)) << log.text();
    EXPECT_EQ(CountCalls("VKAI_ImageViewInit"), 0);
    EXPECT_EQ(g_context.m_ai_planes[0], nullptr);  // the description stays cleared
    EXPECT_EQ(g_context.m_ai_width, 0);
  }
}

TEST_F(TrackFaceTest, TrackingForcesSynchronousInferenceAndNoFrameCopies) {
  LoadFaces(2);
  // Everything that tracking must switch off is switched on first; otherwise the checks below
  // would pass without the call doing anything.
  VkAIWrapper::Instance().SetUseAsyncInference(true);
  g_context.m_multi_buffer.SetUseMultiBuffer(true, true);
  g_context.m_use_multibuffer = true;
  g_context.m_mirror_flags = 3;
  TaggedImage image;
  LogCapture log;
  EXPECT_EQ(vkTrackFace(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height), 2);
  EXPECT_TRUE(log.Has("vkTrackFace called"));
  EXPECT_TRUE(log.Has("vkSetUseMultiBuffer:(0,0)"));
  EXPECT_FALSE(VkAIWrapper::Instance().Pipeline().GetUsePipeline());
  EXPECT_FALSE(g_context.m_multi_buffer.enabled());
  EXPECT_FALSE(g_context.m_multi_buffer.copy());
  EXPECT_FALSE(g_context.m_use_multibuffer);
  EXPECT_EQ(g_context.m_mirror_flags, 0);
  // The result belongs to this image: the queries read it at once.
  EXPECT_EQ(vkHasFace(), 2);
}

TEST_F(TrackFaceTest, TheTrackingAITypesDefaultToTheFaceProcessor) {
  LoadFaces(1);
  TaggedImage image;
  const uint64_t with_hands = uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_HANDGESTURE);
  vkSetTrackFaceAIType(with_hands);
  vkTrackFace(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height);
  EXPECT_EQ(Record().ai_type, with_hands);
  // 0 selects no type of its own: the next call falls back to the face processor alone.
  vkSetTrackFaceAIType(0);
  vkTrackFace(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height);
  EXPECT_EQ(Record().ai_type, uint64_t(VKAITYPE_FACEPROCESSOR));
  // Written straight into the context to show that a tracking call copies it into the frame
  // record. It is put back by hand below, since ResetTrackingState does not touch it.
  g_context.m_rotation_mode = 3;
  vkTrackFace(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height);
  EXPECT_EQ(Record().rotation_mode, 3);
  g_context.m_rotation_mode = 0;
}

TEST_F(TrackFaceTest, NoFaceEmptiesTheTongueTable) {
  LoadFaces(0);
  // Twenty values are the scores of two faces, ten for each, so the table has old content to lose.
  g_context.m_tongue_results.assign(20, 0.5f);
  TaggedImage image;
  EXPECT_EQ(vkTrackFaceWithTongue(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height), 0);
  EXPECT_TRUE(g_context.m_tongue_results.empty());
}

// Without a tongue model no run writes: the table is sized to the faces, surviving slots keep
// their values and new ones are 0. vkTrackFace leaves the table alone.
TEST_F(TrackFaceTest, WithoutAModelTheTableFollowsTheFaceCount) {
  g_context.m_tongue_tracking = 1;
  TaggedImage image;
  LoadFaces(2);
  // One face's worth of scores. With two faces tracked the table grows to 20: the first ten stay
  // 0.25 and the new ten are 0.
  g_context.m_tongue_results.assign(10, 0.25f);
  EXPECT_EQ(vkTrackFaceWithTongue(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height), 2);
  std::vector<float> expected(10, 0.25f);
  expected.resize(20, 0.f);
  EXPECT_EQ(g_context.m_tongue_results, expected);

  LoadFaces(1);
  EXPECT_EQ(vkTrackFace(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height), 1);
  // One face was tracked, yet the table still has the size for two. The tongue variant below is
  // what cuts it to ten.
  EXPECT_EQ(g_context.m_tongue_results.size(), 20u);
  EXPECT_EQ(vkTrackFaceWithTongue(FRAME_FORMAT_RGBA_BUFFER, image.pixels.data(), image.width, image.height), 1);
  EXPECT_EQ(g_context.m_tongue_results, std::vector<float>(10, 0.25f));
  EXPECT_EQ(g_context.m_tongue_tracking, 1);  // a tracking call never overwrites the switch
}

}  // namespace
}  // namespace kelo::test
