// Segmentation passes on the EGL context: the mask ping-pong targets and their names, the
// composition drawn back over the frame once per insertion, successive faces stacking their
// warps, the scaled erode and blur steps, and the skin-mask warp.
#include <string>

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/global/passes/segmentation_passes.h"
#include "modules/global/passes/skin_seg_warp.h"
#include "modules/global/passes/warp_grid.h"
#include "render_pass_fixture.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

// The tests drive the pass functions directly and judge them by the state left in g_context, the
// targets registered in m_rtts and pixels read back. The fixture supplies a 4x4 pattern mask and a
// bound frame cleared to half green, so in the basic composition red shows the mask and green
// shows the frame. A test sets a strength flag, a mask texture and, for the background filter, the
// shaders, and then calls the pass. The composition lands in the framebuffer bound at that moment,
// so the frame must be bound first. The rtt_index fields tell whether a warp ran, because each
// warp flips them between 0 and 1.
const glm::vec4 kIdentity(1.f, 0.f, 0.f, 1.f);
const std::string kQuadVS = warp_grid::kQuadVertexShader;

class Segmentation : public RenderPassFixture<GLTest> {
 protected:
  void SetUp() override {
    RenderPassFixture<GLTest>::SetUp();
    mask = TexelTexture(4, 4, PatternPixels());
    frame = g_context.CheckAndCreateRTT("frame", 4, 4, 2, 0, false, GL_RGBA8);
    frame->bind();  // the frame target is current, as the input image pass leaves it
    glViewport(0, 0, 4, 4);
    // Half green is stored as 128 in an 8-bit channel, which is the green the tests expect
    // wherever the frame shows through.
    glClearColor(0.f, 0.5f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    glDeleteTextures(1, &mask);
    frame.reset();
    RenderPassFixture<GLTest>::TearDown();
  }

  // Reads one pixel of a named target and puts the previous framebuffer binding back, so a check
  // between two passes does not change where the next one draws. The lookup uses at(), which
  // throws for an unknown name, so tests assert that the target exists first.
  static Rgba PixelOf(const std::string& target, int x, int y) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, g_context.m_rtts.at(target)->getFBO());
    const Rgba p = ReadPixel(x, y);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return p;
  }

  // Makes the first form of the filter pending through strength[0]. The mask texture is left
  // alone, so the caller sets it, and calling this again rearms the filter after a composition has
  // reset the flag.
  static void UseSegmentFilterV1() {
    BgSegFilterState& bg = g_context.m_bg_seg_filter;
    bg.strength[0] = 1.f;
    bg.shaders[BgSegFilterState::kWarpFS] = segmentation::kMaskWarpFragmentShader;
    // Red from the mask, green from the frame.
    bg.shaders[BgSegFilterState::kVisualizeFS] =
        "void main(){gl_FragColor=vec4(texture2D(tex_segmentation,st).r, texture2D(tex,st).g, 0.0, 1.0);}";
  }

  GLuint mask = 0;
  std::shared_ptr<GLRenderTarget> frame;
};

// Starting from index 0, the first warp fills green_warp_rtt1 and moves the index to 1, and the
// second fills green_warp_rtt2 and moves it back to 0. The second target must not exist after one
// warp, which shows that targets are created on first use.
TEST_F(Segmentation, GreenMaskWarpsAlternateBetweenTheNamedTargets) {
  GreenScreenFilterState& green = g_context.m_green_screen_filter;
  green.strength[1] = 1.f;
  green.mask_tex = mask;
  GLint before = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
  DoBackSegment_GreenScreen(0, kQuadVS, kIdentity, 0, 0, true);
  EXPECT_EQ(green.rtt_index, 1);
  EXPECT_TRUE(green.mask_ready);
  ASSERT_EQ(g_context.m_rtts.count("green_warp_rtt1"), 1u);
  EXPECT_EQ(g_context.m_rtts.count("green_warp_rtt2"), 0u);
  EXPECT_EQ(PixelOf("green_warp_rtt1", 1, 2), PatternTexel(1, 2));
  GLint after = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
  EXPECT_EQ(after, before);

  // This orientation negates both axes, a half turn: on a 4x4 mask, pixel (1, 2) shows texel (3 -
  // 1, 3 - 2) = (2, 1).
  DoBackSegment_GreenScreen(0, kQuadVS, glm::vec4(-1.f, 0.f, 0.f, -1.f), 0, 0, true);
  EXPECT_EQ(green.rtt_index, 0);
  ASSERT_EQ(g_context.m_rtts.count("green_warp_rtt2"), 1u);
  EXPECT_EQ(PixelOf("green_warp_rtt2", 1, 2), PatternTexel(2, 1)) << "the mask follows the orientation";
  EXPECT_EQ(green.strength[1], 1.f) << "green-screen flags stay on";

  // With warping off the call leaves the index at 0; another warp would have moved it to 1.
  g_context.m_mask_warp_enabled = false;
  DoBackSegment_GreenScreen(0, kQuadVS, kIdentity, 0, 0, true);
  EXPECT_EQ(green.rtt_index, 0);
}

// With no strength flag set, the call must create no target and leave the cleared frame as it is.
TEST_F(Segmentation, NothingPendingChangesNothing) {
  DoBackSegment_GreenScreen(0, kQuadVS, kIdentity, 0, 0, true);
  for (const char* name : {"bg_warp_rtt1", "green_warp_rtt1", "pre_bg_segment_visualize_fbo"})
    EXPECT_EQ(g_context.m_rtts.count(name), 0u) << name;
  EXPECT_EQ(ReadPixel(2, 2), (Rgba{0, 128, 0, 255}));
}

// The identity orientation keeps every texel in place, so each frame pixel pairs the mask's red at
// the same position with the frame's 128 green. The flag drops to 0 after the composition, so a
// later call draws nothing until the filter is armed again.
TEST_F(Segmentation, FirstFormComposesTheWarpedMaskOverTheFrameOnce) {
  UseSegmentFilterV1();
  BgSegFilterState& bg = g_context.m_bg_seg_filter;
  bg.mask_tex = mask;
  DoBackSegment_GreenScreen(0, kQuadVS, kIdentity, 0, 0, true);
  EXPECT_EQ(bg.strength[0], 0.f) << "one composition per insertion";
  EXPECT_TRUE(bg.mask_ready);
  EXPECT_EQ(g_context.m_rtts.count("bg_warp_rtt1"), 1u);
  EXPECT_EQ(g_context.m_rtts.count("pre_bg_segment_visualize_fbo"), 1u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ReadPixel(x, y), (Rgba{PatternTexel(x, y)[0], 128, 0, 255})) << x << y;

  // With mask warp off the item's mask is composed as handed in.
  glClear(GL_COLOR_BUFFER_BIT);
  // bg refers to the context's own state, so this assignment resets the real filter, including its
  // index and ready flag. The shaders and strength have to be set again afterwards.
  bg = BgSegFilterState();
  UseSegmentFilterV1();
  bg.mask_tex = SolidTexture(77, 0, 0, 255, 4, 4);
  g_context.m_mask_warp_enabled = false;
  DoBackSegment_GreenScreen(0, kQuadVS, glm::vec4(-1.f, 0.f, 0.f, -1.f), 0, 0, true);
  EXPECT_EQ(ReadPixel(3, 0), (Rgba{77, 128, 0, 255}));
  // An index still at 0 shows that no warp ran, although the mirrored orientation was passed in.
  EXPECT_EQ(bg.rtt_index, 0);
  // The test made this texture itself; the fixture's TearDown deletes only its own mask.
  glDeleteTextures(1, &bg.mask_tex);
}

// Both calls use the same mask and the same vertex shader, and only the composition text differs.
// If the technique were looked up without regard to that text, the first shader would run again
// and the pixel would not be pure blue.
TEST_F(Segmentation, TheItemsShadersKeyTheirOwnTechniques) {
  UseSegmentFilterV1();
  g_context.m_bg_seg_filter.mask_tex = mask;
  DoBackSegment_GreenScreen(0, kQuadVS, kIdentity, 0, 0, true);
  // A second item's composition shader is used, not the first one's.
  UseSegmentFilterV1();
  g_context.m_bg_seg_filter.shaders[BgSegFilterState::kVisualizeFS] =
      "void main(){gl_FragColor=vec4(0.0, 0.0, 1.0, 1.0);}";
  DoBackSegment_GreenScreen(0, kQuadVS, kIdentity, 0, 0, true);
  EXPECT_EQ(ReadPixel(1, 1), (Rgba{0, 0, 255, 255}));
}

// With scale_rate 2 the warp, erode and blur targets are 1280 / 2 = 640 by 720 / 2 = 360, while
// the composition target keeps the full 1280 width.
TEST_F(Segmentation, SecondFormErodesAndBlursAtTheScaledSize) {
  g_context.g_image_w = 1280;
  g_context.g_image_h = 720;
  BgSegFilterState& bg = g_context.m_bg_seg_filter;
  bg.strength[1] = 1.f;
  bg.mask_tex = mask;
  bg.uniforms = KeepScriptUniforms(EvalOnModules("({scale_rate: 2})"));
  bg.shaders[BgSegFilterState::kWarpFS] = segmentation::kMaskWarpFragmentShader;
  // Shows the processed mask alone, so the last blur result can be recognised in the frame.
  bg.shaders[BgSegFilterState::kVisualizeFS] = "void main(){gl_FragColor=texture2D(tex_segmentation,st);}";
  const std::string vs = "void main(){st = P_quad;gl_Position=vec4(P_quad*2.0-1.0,1.0,1.0);}";
  bg.shaders[BgSegFilterState::kErodeVS] = bg.shaders[BgSegFilterState::kBlurVS] = vs;
  bg.shaders[BgSegFilterState::kErodeFS] = "void main(){gl_FragColor=texture2D(tex_mask,st);}";
  // What the system hands the blur: small_rate and the texel steps of each direction.
  bg.shaders[BgSegFilterState::kBlurFS] =
      "void main(){gl_FragColor=vec4(small_rate/4.0, texelWidthOffset*320.0, texelHeightOffset*180.0, 1.0);}";
  // The 4x4 frame is too small for this case, so a full-size one takes its name and is bound, with
  // a matching viewport, before the pass draws.
  frame = g_context.CheckAndCreateRTT("frame", 1280, 720, 2, 0, false, GL_RGBA8);
  frame->bind();
  glViewport(0, 0, 1280, 720);
  DoBackSegment_GreenScreen(0, kQuadVS, kIdentity, 0, 0, true);
  EXPECT_EQ(bg.strength[1], 0.f);
  for (const char* name : {"bg_warp_rtt1", "pre_bg_segment_dealmask_erode_fbo", "pre_bg_segment_dealmask_blur_w_fbo",
                           "pre_bg_segment_dealmask_blur_h_fbo"}) {
    ASSERT_EQ(g_context.m_rtts.count(name), 1u) << name;
    EXPECT_EQ(g_context.m_rtts.at(name)->width, 640) << name;
    EXPECT_EQ(g_context.m_rtts.at(name)->height, 360) << name;
  }
  EXPECT_EQ(g_context.m_rtts.at("pre_bg_segment_visualize_fbo")->width, 1280);
  // The shader divides its uniforms down to fit a colour channel. A small_rate of 2.5 gives 2.5 /
  // 4 * 255, about 159, and a width step of 1/640 times 320 gives 0.5, stored as 128. The height
  // step is 0 in this direction.
  EXPECT_TRUE(ColorNear(PixelOf("pre_bg_segment_dealmask_blur_w_fbo", 10, 10), {159, 128, 0, 255}));
  // The second direction swaps the steps: the width step is 0 and the height step is 1/360, where
  // 180 / 360 gives 128 again.
  EXPECT_TRUE(ColorNear(PixelOf("pre_bg_segment_dealmask_blur_h_fbo", 10, 10), {159, 0, 128, 255}));
  EXPECT_TRUE(ColorNear(ReadPixel(100, 100), {159, 0, 128, 255})) << "the composition is drawn back";
}

// Without a mask the function returns 0, creates no target and leaves the index alone. With one it
// returns the texture of the target it wrote, sized by the arguments: 4x2 here, although the mask
// is 4x4.
TEST_F(Segmentation, SkinMaskWarpNeedsAMaskAndUsesItsOwnSize) {
  SkinSegState& skin = g_context.m_skin_seg;
  EXPECT_EQ(WarpSkinSeg(0, 0, kQuadVS, kIdentity, 0, 0, true), 0u);
  EXPECT_EQ(skin.rtt_index, 0);
  EXPECT_EQ(g_context.m_rtts.count("sg_warp_rtt1"), 0u);

  skin.mask_tex = mask;
  const uint32_t first = WarpSkinSeg(4, 2, kQuadVS, kIdentity, 0, 0, true);
  ASSERT_NE(first, 0u);
  ASSERT_EQ(g_context.m_rtts.count("sg_warp_rtt1"), 1u);
  EXPECT_EQ(g_context.m_rtts.at("sg_warp_rtt1")->getTex(), first);
  EXPECT_EQ(g_context.m_rtts.at("sg_warp_rtt1")->height, 2);
  EXPECT_EQ(skin.rtt_index, 1);
  // A second face warps the first face's result: mirrored twice is the mask again.
  g_context.m_current_face = 1;
  WarpSkinSeg(4, 2, kQuadVS, glm::vec4(-1.f, 0.f, 0.f, 1.f), 0, 0, true);
  g_context.m_current_face = 0;
  ASSERT_EQ(g_context.m_rtts.count("sg_warp_rtt2"), 1u);
  EXPECT_EQ(skin.rtt_index, 0);
  const Rgba firstPixel = PixelOf("sg_warp_rtt1", 0, 0);
  // The second face mirrors x only, so column 3 of its result must equal column 0 of the first
  // face's.
  EXPECT_EQ(PixelOf("sg_warp_rtt2", 3, 0), firstPixel);
}

// The warp needs both the requested bit in the frame's AI type and warping enabled. The cases
// withhold one condition at a time and then grant both; only the last moves the index.
TEST_F(Segmentation, InputImagePassRunsTheSkinWarpOnlyWhenAsked) {
  g_context.m_skin_seg.mask_tex = mask;
  g_context.m_skin_seg.mask_width = g_context.m_skin_seg.mask_height = 4;
  SetGlobal("m_texid_raw_input", mask);
  const DukValue none = EvalOnModules("({})");
  const std::string shader = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";
  const struct {
    uint64_t ai;
    bool warp;
    int index;
  } cases[] = {{0, true, 0}, {uint64_t(1) << 39, false, 0}, {uint64_t(1) << 39, true, 1}};
  for (const auto& c : cases) {
    // Resetting the index makes every case start alike, so its value afterwards speaks for that
    // case alone.
    g_context.m_skin_seg.rtt_index = 0;
    g_context.m_frame_ai_type = c.ai;
    g_context.m_mask_warp_enabled = c.warp;
    RenderInputImage(shader, none, none, 4.f, 4.f, 0.f, 1, 0);
    EXPECT_EQ(g_context.m_skin_seg.rtt_index, c.index) << c.ai << c.warp;
  }
}

// Two tracked faces: the background mask warps once per face, stacked, and is composed only in
// the last face's pass, and only while composing after the last face is on.
class SegmentationFaces : public Segmentation, public WrapperHarness {
 protected:
  // The pass fixture comes up first and the wrapper second, and TearDown undoes them in reverse.
  // The last assertion guarantees two tracked faces, without which face 1 would not be the last
  // one.
  void SetUp() override {
    Segmentation::SetUp();
    Start();
    std::vector<uint8_t> face = Bytes(FaceBundle());
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, face));
    w.SetMaxFace(2);
    ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
    ASSERT_EQ(w.IsTrackDataValid(), 2);
  }
  void TearDown() override {
    Stop();
    Segmentation::TearDown();
  }
};

// In the first round neither face may compose, so strength[0] stays 1 and the filter is still
// pending for the second round. There face 0 only warps, and face 1 warps and composes, which
// clears the flag.
TEST_F(SegmentationFaces, CompositionWaitsForTheLastFace) {
  UseSegmentFilterV1();
  BgSegFilterState& bg = g_context.m_bg_seg_filter;
  bg.mask_tex = mask;
  const glm::vec4 mirror(-1.f, 0.f, 0.f, 1.f);
  for (bool composeAfterLast : {false, true}) {
    g_context.m_compose_after_last_face = composeAfterLast;
    for (int face = 0; face < 2; ++face) {
      g_context.m_current_face = face;
      DoBackSegment_GreenScreen(0, kQuadVS, mirror, 0, 0, true);
      EXPECT_EQ(bg.strength[0], (composeAfterLast && face == 1) ? 0.f : 1.f) << composeAfterLast << face;
    }
  }
  // The second face warped the first one's result: mirrored twice, the mask as handed in.
  EXPECT_EQ(ReadPixel(0, 1), (Rgba{PatternTexel(0, 1)[0], 128, 0, 255}));
}

}  // namespace
}  // namespace kelo::test
