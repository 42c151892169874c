// Mask textures made from the stand-in's masks: grey RGBA bytes trunc(v * 255).
#include "core/frame/mat_state.h"
#include "core/gl/gl_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/log_capture.h"
#include "tests/core/gl/technique_support.h"
#include "tests/examples/frame_turns.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace {

using namespace kelo;
using namespace kelo::test;

struct Size {
  int width, height;
};

// Leaves no texture bound on the active unit. The sizes start at 0, so a query that writes nothing
// yields 0 x 0 and not stray values.
Size TextureSize(uint32_t tex) {
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, tex);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glBindTexture(GL_TEXTURE_2D, 0);
  return {w, h};
}

// Reads a texture back by attaching it to a temporary framebuffer. The caller supplies the size,
// since nothing is queried here, and framebuffer 0 is bound afterwards whatever was bound before.
std::vector<uint8_t> TexturePixels(uint32_t tex, int w, int h) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  std::vector<uint8_t> px = ReadPixels(0, 0, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  return px;
}

// The masks 0, 1, 0.5, 0.25 as RGBA. Truncation matters for the last two: 127.5 becomes 127 and
// 63.75 becomes 63. Alpha carries the mask value like the colour channels.
const std::vector<uint8_t> kGrey = {0, 0, 0, 0, 255, 255, 255, 255, 127, 127, 127, 127, 63, 63, 63, 63};

// Pairs a GL context with a running wrapper. The harness is a member and not a base class, so the
// order in which the two start and stop is written out below.
class MaskTextures : public GLTest {
 protected:
  // The harness starts last, when the context exists and the GL functions are loaded, because its
  // getters create textures.
  void SetUp() override {
    GLTest::SetUp();
    LoadGL();
    fx.Start();
  }
  // The reverse of SetUp: the harness stops while the context still exists. The discard list is
  // static, so texture names left in it would carry over into the next test, where they could
  // belong to other textures.
  void TearDown() override {
    fx.Stop();
    KeloContext::g_gl_pending_discard_texture_obj.clear();
    GLTest::TearDown();
  }
  WrapperHarness fx;
};

TEST_F(MaskTextures, HumanMaskBecomesGreyPixels) {
  fx.LoadAll();
  ASSERT_NE(fx.Infer(), nullptr);
  const uint32_t tex = uint32_t(fx.Number("Vantelisk.HumanProcessorGetResultHumanMaskTexId(0)"));
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(TextureSize(tex).width, 2);
  EXPECT_EQ(TexturePixels(tex, 2, 2), kGrey);
  // The same size again reuses the texture object.
  EXPECT_EQ(uint32_t(fx.Number("Vantelisk.HumanProcessorGetResultHumanMaskTexId(0)")), tex);
  // The scenario has a single human, so index 1 gives texture 0.
  EXPECT_EQ(fx.Number("Vantelisk.HumanProcessorGetResultHumanMaskTexId(1)"), 0);
}

// A quarter turn (rotation 1 or 3) makes a 128 x 256 mask 256 x 128, while 0 and 2 keep its size.
// The last case has rotation 1 with the matrix disabled, and there the rotation must be ignored.
TEST_F(MaskTextures, TurnedOrientationSwapsTheMaskSize) {
  nlohmann::json human = {{"mask", {{"width", 128}, {"height", 256}, {"fill", 0.5}}}};
  std::vector<uint8_t> bundle = Bytes({{"kind", "human"}, {"frames", {{{"humans", {human}}}}}});
  ASSERT_TRUE(fx.w.AIOnDemandCreateModel(512, bundle));
  ASSERT_NE(fx.Infer(uint64_t(VKAITYPE_HUMAN_PROCESSOR_2D_SELIFE)), nullptr);
  struct Case {
    int rotation;
    bool enabled;
    Size size;
  } cases[] = {{1, true, {256, 128}}, {3, true, {256, 128}}, {0, true, {128, 256}},
               {2, true, {128, 256}}, {1, false, {128, 256}}};
  for (const Case& c : cases) {
    // One inference serves every case: the orientation is applied when the getter is called, not
    // when the model runs.
    fx.w.FrameContext().buf_mat = VkAIBufferMatrix{c.rotation, 0, 0, c.enabled};
    const uint32_t tex = uint32_t(fx.Number("Vantelisk.HumanProcessorGetResultHumanMaskTexId(0)"));
    Size s = TextureSize(tex);
    EXPECT_EQ(s.width, c.size.width) << c.rotation << c.enabled;
    EXPECT_EQ(s.height, c.size.height) << c.rotation << c.enabled;
  }
}

// The face processor's hair and head masks (the whole input, a different value in each pixel) come
// out as the frame holds the input: as they are with no transform set, and under each buffer
// transform turned as the frame is.
TEST_F(MaskTextures, HairAndHeadMasksFollowTheFrameUnderEveryTransform) {
  // The sides differ, so a quarter turn shows in the size as well as in the pixels.
  constexpr int kW = 4, kH = 2;
  nlohmann::json data = nlohmann::json::array();
  Image given{kW, kH, std::vector<uint8_t>(kW * kH * 4)};
  // Eight distinct values let each turn and flip be told apart. Pixel 0 is 0.125, or 31.875,
  // stored as 31; pixel 3 is 0.5, stored as 127; pixel 7 is 1, stored as 255.
  for (int i = 0; i < kW * kH; ++i) {
    data.push_back((i + 1) / 8.0);
    std::fill_n(&given.px[size_t(i) * 4], 4, uint8_t((i + 1) / 8.0 * 255));
  }
  const nlohmann::json mask = {{"width", kW}, {"height", kH}, {"data", data}};
  const nlohmann::json face = {{"rect", {1, 1, 3, 2}}, {"hair_mask", mask}, {"head_mask", mask}};
  std::vector<uint8_t> bundle = Bytes({{"kind", "face"}, {"frames", {{{"faces", {face}}}}}});
  ASSERT_TRUE(fx.w.AIOnDemandCreateModel(256, bundle));
  // The pass with t = -1 leaves the matrix as constructed; 0 to 7 are the eight buffer transforms.
  for (int t = -1; t < 8; ++t) {
    SCOPED_TRACE(t);
    // Made anew in each pass, so no turn or flip is left from the one before.
    mat_s m;
    if (t >= 0) m.SetInputMatrixState(TRANSFORM_MATRIX(t));
    ASSERT_NE(fx.Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
    fx.w.ResetRunningStatus();
    fx.w.FrameContext().buf_mat = VkAIBufferMatrix{m.rotation_mode, m.flip_x, m.flip_y, m.enabled != 0};
    // The check on t also keeps -1 from being used as an index into kFrameTurns.
    const Image wanted = t < 0 ? given : Turned(given, kFrameTurns[t]);
    // Both masks were given the same data, so one expected image serves both getters.
    for (const char* getter : {"GetFaceprocessorHairSegmentationTexId", "GetFaceprocessorHeadSegmentationTexId"}) {
      const uint32_t tex = uint32_t(fx.Number(std::string("Vantelisk.") + getter + "()"));
      ASSERT_NE(tex, 0u) << getter;
      EXPECT_EQ(TexturePixels(tex, wanted.w, wanted.h), wanted.px) << getter;
    }
  }
}

TEST_F(MaskTextures, SkinMaskTexturesAreNewEachCallAndNeedTheirBit) {
  nlohmann::json frame = {{"faces", {{{"rect", {1, 1, 3, 2}}}}},
                          {"skin", {{"width", 2}, {"height", 2}, {"data", {0, 1, 0.5, 0.25}}}},
                          {"skin_matrix", {1, 2, 3, 4, 5, 6}}};
  std::vector<uint8_t> bundle = Bytes({{"kind", "face"}, {"frames", {frame}}});
  ASSERT_TRUE(fx.w.AIOnDemandCreateModel(256, bundle));
  // The skin mask has a bit of its own next to the face processor's, and the run must ask for
  // both.
  const uint64_t skin = uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_FACEPROCESSOR_SKINSEGMENT);
  ASSERT_NE(fx.Infer(skin), nullptr);
  // Both results are held at the same time. Were the first released before the second call, GL
  // could hand out the same name again and the comparison below would prove nothing.
  auto a = fx.w.GetFaceprocessorSkinSegMaskTexId();
  auto b = fx.w.GetFaceprocessorSkinSegMaskTexId();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->GetTexture(0, false), b->GetTexture(0, false));
  EXPECT_EQ(TexturePixels(a->GetTexture(0, false), 2, 2), kGrey);
  EXPECT_EQ(fx.w.GetFaceprocessorSkinSegMaskMatrix(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // Into kept storage: what the list held before never shows through.
  std::vector<float> kept(9, 7.0f);
  EXPECT_TRUE(fx.w.GetFaceprocessorSkinSegMaskMatrix(kept));
  EXPECT_EQ(kept, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // No new run happens here, so the library's result still has its mask. The getters go by the
  // bits in the frame context and give nothing once the skin bit is gone.
  fx.w.FrameContext().ai_type = uint64_t(VKAITYPE_FACEPROCESSOR);
  EXPECT_EQ(fx.w.GetFaceprocessorSkinSegMaskTexId(), nullptr);
  EXPECT_TRUE(fx.w.GetFaceprocessorSkinSegMaskMatrix().empty());
  // The form that fills a vector reports failure by its return value and also empties the vector,
  // so a caller that reuses storage cannot read the previous matrix.
  EXPECT_FALSE(fx.w.GetFaceprocessorSkinSegMaskMatrix(kept));
  EXPECT_TRUE(kept.empty());
}

TEST_F(MaskTextures, UploadedSegmenterResultIsTheFramesBackgroundTexture) {
  // Four floats in row order for a 2 x 2 mask, the same values that kGrey holds as bytes.
  fx.Eval("var r = {output_data: new Float32Array([0, 1, 0.5, 0.25])};");
  const uint32_t tex = uint32_t(fx.Number("Vantelisk.NNUploadBackgroundSegmenterResult(r, 2, 2)"));
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(TexturePixels(tex, 2, 2), kGrey);
  // The getter takes no argument: it finds the texture that the upload left behind.
  EXPECT_EQ(uint32_t(fx.Number("Vantelisk.GetBackgroundSegmentationTexId()")), tex);
  EXPECT_EQ(fx.Number("Vantelisk.NNUploadBackgroundSegmenterResult(r, 3, 2)"), 0);  // 4 floats for 6 pixels
}

TEST_F(MaskTextures, SpotRemovalImagesAskForTheLibrarysFaceIndex) {
  // The two images differ in channels on purpose: the input has four and keeps its own alpha,
  // while the output has three and needs one added.
  nlohmann::json spot = {{"input", {{"width", 1}, {"height", 1}, {"channels", 4}, {"data", {1, 2, 3, 4}}}},
                         {"output", {{"width", 1}, {"height", 1}, {"channels", 3}, {"data", {5, 6, 7}}}},
                         {"matrix", {1, 0, 0, 1}}};
  nlohmann::json frame = {{"faces", {{{"rect", {1, 1, 3, 2}}}}}, {"delspot", {spot}}};
  std::vector<uint8_t> bundle = Bytes({{"kind", "face"}, {"frames", {frame}}});
  const uint64_t ai = uint64_t(VKAITYPE_FACEPROCESSOR | VKAITYPE_FACEPROCESSOR_DELSPOT);
  fx.w.FrameContext().ai_type = ai;
  // The bit alone is not enough: with no model loaded the getter returns null.
  EXPECT_EQ(fx.w.GetFaceprocessorDelSpotInputMaskTexId(1), nullptr);  // no face processor
  ASSERT_TRUE(fx.w.AIOnDemandCreateModel(256, bundle));
  ASSERT_NE(fx.Infer(ai), nullptr);
  // Index 1 finds the single spot of this frame, and index 2 at the end finds none.
  auto in = fx.w.GetFaceprocessorDelSpotInputMaskTexId(1);
  auto out = fx.w.GetFaceprocessorDelSpotOutputMaskTexId(1);
  ASSERT_TRUE(in && out);
  EXPECT_EQ(TexturePixels(in->GetTexture(0, false), 1, 1), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(TexturePixels(out->GetTexture(0, false), 1, 1), (std::vector<uint8_t>{5, 6, 7, 255}));  // made RGBA
  EXPECT_EQ(fx.w.GetFaceprocessorDelSpotMaskMatrix(1), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(fx.w.GetFaceprocessorDelSpotInputMaskTexId(2), nullptr);
}

}  // namespace

// The occlusion masks of each face: their own texture per face and kind, and the matrix with its
// inverse; a face without a mask, or a matrix without an inverse, gives nothing.
TEST_F(MaskTextures, OcclusionMasksPerFaceWithTheirMatrices) {
  // The same mask data serves three masks, so textures are told apart by object and not by
  // content.
  const nlohmann::json mask = {{"width", 2}, {"height", 2}, {"data", {0, 1, 0.5, 0.25}}};
  // The face matrix maps x to 2x + 4 and y to 4y + 8. The mouth matrix has the determinant 1 * 4 -
  // 2 * 2 = 0, so it cannot be inverted.
  nlohmann::json first = {{"rect", {1, 1, 3, 2}}, {"mouth_score", 0.25}, {"face_occlusion_mask", mask},
                          {"face_occlusion_matrix", {2, 0, 4, 0, 4, 8}}, {"mouth_occlusion_mask", mask},
                          {"mouth_occlusion_matrix", {1, 2, 0, 2, 4, 0}}};
  nlohmann::json second = {{"rect", {1, 1, 3, 2}}, {"face_occlusion_mask", mask}};
  std::vector<uint8_t> bundle = Bytes({{"kind", "face"}, {"frames", {{{"faces", {first, second}}}}}});
  // Set before the model is created, so that the single run below already reports both faces.
  fx.w.SetMaxFace(2);
  ASSERT_TRUE(fx.w.AIOnDemandCreateModel(256, bundle));
  ASSERT_NE(fx.Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
  EXPECT_FLOAT_EQ(fx.w.FaceProcessorGetMouthScore(0), 0.25f);
  EXPECT_FLOAT_EQ(fx.w.FaceProcessorGetMouthScore(1), 1.0f);  // the scenario gives none
  // There is no face 5, which gives 0. A score of 1 therefore means a face without a given score,
  // and 0 can mean no face at all.
  EXPECT_FLOAT_EQ(fx.w.FaceProcessorGetMouthScore(5), 0.0f);
  auto face0 = fx.w.GetFaceprocessorFaceMaskTexId(0), mouth0 = fx.w.GetFaceprocessorMouthMaskTexId(0);
  auto face1 = fx.w.GetFaceprocessorFaceMaskTexId(1);
  ASSERT_TRUE(face0 && mouth0 && face1);
  EXPECT_NE(face0.get(), mouth0.get());
  EXPECT_NE(face0.get(), face1.get());
  EXPECT_EQ(TexturePixels(face0->GetTexture(0, false), 2, 2), kGrey);
  // Twelve floats: the six of the matrix, then the six of its inverse. x = (x' - 4) / 2 gives 0.5,
  // 0, -2, and y = (y' - 8) / 4 gives 0, 0.25, -2.
  EXPECT_EQ(fx.w.GetFaceprocessorFaceMaskMatrix(0),
            (std::vector<float>{2, 0, 4, 0, 4, 8, 0.5f, 0, -2, 0, 0.25f, -2}));
  EXPECT_TRUE(fx.w.GetFaceprocessorMouthMaskMatrix(0).empty());  // singular
  // This face has a mask texture all the same: a missing matrix does not suppress the texture.
  EXPECT_TRUE(fx.w.GetFaceprocessorFaceMaskMatrix(1).empty());   // no matrix
  EXPECT_EQ(fx.w.GetFaceprocessorMouthMaskTexId(1), nullptr);
  EXPECT_EQ(fx.w.GetFaceprocessorFaceMaskTexId(-1), nullptr);
  // Still -1 for a face that has an occlusion mask, so this value is not derived from the mask.
  EXPECT_EQ(fx.w.FaceProcessorGetResultFaceOcclusion(0), -1);
  // From here on there is no face result. Capture starts after the release, so the messages
  // checked below come from the getters; each is looked for right after the call that should log
  // it.
  fx.w.AIOnDemandReleaseModel(256);
  LogCapture log;
  EXPECT_EQ(fx.w.GetFaceprocessorFaceMaskTexId(0), nullptr);
  EXPECT_TRUE(log.Has("no face processor result"));
  EXPECT_FLOAT_EQ(fx.w.FaceProcessorGetMouthScore(0), 0.0f);
  EXPECT_TRUE(log.Has("FaceProcessorGetMouthScore failed"));
  EXPECT_FLOAT_EQ(fx.w.FaceProcessorGetRightBrowScore(0), 0.0f);
  EXPECT_TRUE(log.Has("FaceProcessorGetRightBrowScore failed"));
}
