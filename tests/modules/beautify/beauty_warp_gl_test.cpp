// The feature warps on a GL context with the beauty fixture package: displacement masks (the
// face-thinning one among them) read back, the ping-pong pair and the copy back, the driver on a stand-in face, and the load-time
// checks of "face_warp.json".
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautification_controller.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/global/passes/input_image_pass.h"
#include "script/dukglue/public_util.h"
#include "modules/beautify/beauty_warp_geometry.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/core/log_capture.h"
#include "tests/modules/beautify/beauty_package.h"
#include "tests/modules/beautify/warp_face.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {
namespace {

using Px = std::array<int, 4>;

// The colour the fixture package gives its image of that name (see BeautyPackage).
Px FixtureColour(const std::string& name) {
  // The colour depends on the image's position in the list: the first gets red 48, green 32, blue
  // 16, and each later one adds 16, 12 and 8, so the second is 64, 44, 24. The steps are added to
  // the packed value, so an overflowing channel carries into the next one. A name not in the list
  // gets the colour one step past the last.
  const std::vector<std::string>& names = BeautyImageNames();
  uint32_t c = 0xFF102030u;
  for (const std::string& n : names) {
    if (n == name) break;
    c += 0x00080C10u;
  }
  return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), int(c >> 24)};
}

// Puts the previous framebuffer binding back, so a test can read a target between passes without
// changing where the next one draws. GLRenderTarget::CurRtt is not touched.
Px ReadPixel(GLRenderTarget* t, int x, int y) {
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t->getFBO());
  uint8_t px[4] = {0, 0, 0, 0};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
  return {px[0], px[1], px[2], px[3]};
}

// Works on its own copy. A factor of 0.25 brings landmarks made for 1280 x 720 to a 320 x 180
// frame.
std::vector<float> Scaled(std::vector<float> p, float s) {
  for (float& v : p) v *= s;
  return p;
}

// On the 3.3 compatibility and the 3.3 core contexts.
template <class Base>
class BeautyWarpGL : public Base, public WrapperHarness {
 protected:
  // The order matters: making the item runs its script, which loads the controller, so the
  // context, the library and the wrapper are up first. A failed ASSERT here keeps the test body
  // from running with null pointers.
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
    Start();
    item = MakeBeautyItem(BeautyPackage());
    ASSERT_GT(item, 0);
    ctl = ItemController(item);
    ASSERT_NE(ctl, nullptr);
    ASSERT_EQ(ItemLoaded(item), 1);
    warp = &ctl->beauty_warp;
  }
  // The base goes last because releasing the library's GL objects needs a current context. The
  // bound target is forgotten first, so that CurRtt does not point at a released one.
  void TearDown() override {
    GLRenderTarget::CurRtt = nullptr;
    Stop();
    ReleaseLibraryGL();
    Base::TearDown();
  }

  // The frame's target at w x h, flat (red, 128, 128), bound.
  GLRenderTarget* Frame(int w, int h, int red) {
    // The image size in the global context is kept equal to the target's. The member holds a share
    // of the target, so the returned raw pointer stays good at least until the next call.
    g_context.g_image_w = w;
    g_context.g_image_h = h;
    frame = g_context.CheckAndCreateRTT("test_warp_frame", w, h, 0, 0, false, GL_RGBA8);
    frame->bind();
    glViewport(0, 0, w, h);
    glClearColor(red / 255.f, 128 / 255.f, 128 / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    return frame.get();
  }
  static GLRenderTarget* Named(const std::string& name) {
    // Uses find rather than indexing, so asking for a target that was never made gives null and
    // does not add an empty entry to the map.
    auto it = g_context.m_rtts.find(name);
    return it == g_context.m_rtts.end() ? nullptr : it->second.get();
  }

  // n tracked faces with these landmarks.
  void Track(const std::vector<float>& landmarks) {
    nlohmann::json list = {{{"rect", {1, 1, 3, 2}}, {"score", 0.75}, {"track_id", 7}, {"landmarks", landmarks}}};
    // Releases the model before making it again, so a test can call this twice and have the second
    // set of landmarks replace the first. The ASSERTs leave only this helper, not the calling
    // test.
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", list}}}}});
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    w.SetMaxFace(1);
    ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
    g_context.m_current_face = 0;
  }

  int item = 0;
  // Both this and warp point into objects the item's script keeps, so they are usable only while
  // the item lives.
  BeautificationController* ctl = nullptr;
  BeautyWarp* warp = nullptr;
  std::shared_ptr<GLRenderTarget> frame;
};
using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(BeautyWarpGL, Contexts);

TYPED_TEST(BeautyWarpGL, MasksLayTheTemplateOverTheFace) {
  // Odd sizes on purpose: masks are half the frame with the remainder dropped, 639 x 359.
  GLRenderTarget* f = this->Frame(1279, 719, 64);
  const std::vector<float> face = FrontalFace(640.f, 360.f);
  const struct {
    const char* what;
    void (BeautyWarp::*generate)(const std::vector<float>&, float, float, float, float, int);
    int mode;
    const char* target;
    const char* image;
    int alpha;  // -1: the template's blue and alpha are not checked
  } cases[] = {
      {"mouth", &BeautyWarp::GenerateMouthWarpMask, 0, "g_warp_rtt_contextmouth_warp", "mouth_template_gs.png", 127},
      {"lip", &BeautyWarp::GenerateMouthWarpMask, 2, "g_warp_rtt_contextlip_thick", "lip_thick.png", 127},
      {"eye", &BeautyWarp::GenerateEyeWarpMask, 0, "g_warp_rtt_contexteye_warp", "eye_template.png", 255},
      {"eye lid", &BeautyWarp::GenerateEyeWarpMask, 5, "g_warp_rtt_contexteye_lid", "eye_lid.png", 255},
      {"brow", &BeautyWarp::GenerateBrowMask, 1, "g_warp_rtt_contextmeimao_hight", "meimao_hight.png", 125},
  };
  BeautyWarp& warp = *this->warp;  // a plain reference: GCC's UBSan misreads the member-pointer call through this->
  for (const auto& c : cases) {
    (warp.*c.generate)(face, 1279.f, 719.f, -0.3f, 0.5f, c.mode);
    EXPECT_EQ(GLRenderTarget::CurRtt, f) << c.what << ": the bound target is kept";
    GLRenderTarget* mask = this->Named(c.target);
    ASSERT_NE(mask, nullptr) << c.what;
    EXPECT_EQ(mask->width, 639) << c.what;
    EXPECT_EQ(mask->height, 359) << c.what;
    // In frame pixels these are about (10, 10), clear of the face, and (630, 500), on its lower
    // half. 127 is what the mask holds where no template was laid.
    const Px outside = ReadPixel(mask, 5, 5), inside = ReadPixel(mask, 315, 250);
    EXPECT_EQ(outside[0], 127) << c.what;
    EXPECT_EQ(outside[1], 127) << c.what;
    const Px t = FixtureColour(c.image);
    EXPECT_NEAR(inside[0], t[0], 1) << c.what;
    EXPECT_NEAR(inside[1], t[1], 1) << c.what;
    // Alpha is compared with the row's own number, not the image's: the mouth and brow masks carry
    // 127 or 125 there, the eye masks 255.
    EXPECT_NEAR(inside[3], c.alpha, 1) << c.what;
  }
  EXPECT_EQ(this->warp->mouth_box, (std::vector<float>{0.f, 0.f, 1.f, 1.f}));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The face-thinning mask: its own template and target whatever the arguments, the package
// shader given the 5 x 5 blur (offsets, kernel, offset_blur) beside the template.
TYPED_TEST(BeautyWarpGL, FaceThinningMaskGivesThePackageShaderItsBlur) {
  GLRenderTarget* f = this->Frame(1279, 719, 64);
  BeautyWarp& warp = *this->warp;
  // A 2 x 2 RGBA image, flat 200 and opaque. The array deleter is needed because a shared_ptr to a
  // single uint8_t would otherwise call delete on memory from new[].
  std::shared_ptr<uint8_t> pixels(new uint8_t[16], std::default_delete<uint8_t[]>());
  for (int i = 0; i < 16; ++i) pixels.get()[i] = uint8_t(i % 4 == 3 ? 255 : 200);
  warp.texture_map["face_thinning"] = std::make_shared<GLTexture>("face_thinning", pixels, 2, 2, 0, 0, 0, 4);
  // Sends one input to each channel, so a single pixel shows them all: the template in red, the
  // kernel's middle weight in green, the span of the offsets in blue and offset_blur in alpha,
  // each scaled to fit 0..1.
  warp.shader_map["image_mask_fs_2"] =
      "void main(){ gl_FragColor = vec4(texture2D(tex_force, maskCoordOut).r, kernel[12] * 4.0,"
      " (offsets[24].x - offsets[0].x + offsets[0].y - offsets[24].y) / 8.0, offset_blur.x * 100.0); }";
  warp.GenerateFaceThinningMask(FrontalFace(640.f, 360.f), 1279.f, 719.f, -0.3f, 0.5f);
  EXPECT_EQ(GLRenderTarget::CurRtt, f);
  GLRenderTarget* mask = this->Named("g_warp_mask_rtt_context");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->width, 639);
  EXPECT_EQ(mask->height, 359);
  EXPECT_EQ(warp.face_thinning_box, (std::vector<float>{0.f, 0.f, 1.f, 1.f}));
  const Px outside = ReadPixel(mask, 5, 5), inside = ReadPixel(mask, 315, 250);
  // All four channels rest at 127 outside the face here, so alpha is compared too.
  EXPECT_EQ(outside, (Px{127, 127, 127, 127}));
  EXPECT_EQ(inside[0], 200);
  // 41 / 273 * 4 * 255 is about 153.2.
  EXPECT_NEAR(inside[1], 153, 1);  // 41 / 273, the kernel's middle
  // The span adds up to (2 + 2 + 2 + 2) / 8 = 1, which is full blue.
  EXPECT_EQ(inside[2], 255);       // offsets run from (-2, 2) to (2, -2)
  // 0.005859375 * 100 * 255 is about 149.4.
  EXPECT_NEAR(inside[3], 149, 1);  // 0.005859375
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TYPED_TEST(BeautyWarpGL, PingPongAndCopyBack) {
  const std::vector<float> face = Scaled(FrontalFace(), 0.25f);
  const struct {
    int warps;
    int origin_red_before_copy;
    // Each warp adds 16 to red, and the passes write to "warp_context_1" and the frame in turn.
    // After one warp the frame still holds 64 and the other target 80; after two the frame itself
    // holds 96. Only an odd count leaves the result outside the frame.
    int result_red;
  } cases[] = {{0, 64, 64}, {1, 64, 80}, {2, 96, 96}, {3, 96, 112}};
  for (const auto& c : cases) {
    GLRenderTarget* f = this->Frame(320, 180, 64);
    // The counter decides which of the pair is read and which is written, so it has to start from
    // 0 for each run of warps.
    this->warp->ClearRttCounter();
    this->warp->CreateWarpRtts(320, 180);
    ASSERT_EQ(this->warp->warp_rtts.size(), 2u);
    if (c.warps > 0) this->warp->EyeWarp(face, 320.f, 180.f, 0.072f);
    if (c.warps > 1) this->warp->MouthWarp(face, 320.f, 180.f, 0.2f);
    if (c.warps > 2) this->warp->BrowSpace(face, 320.f, 180.f, 0.5f);
    EXPECT_EQ(this->warp->rtt_counter, c.warps);
    EXPECT_EQ(ReadPixel(f, 10, 10)[0], c.origin_red_before_copy) << c.warps;
    if (c.warps % 2 == 1) {
      EXPECT_EQ(ReadPixel(this->Named("warp_context_1"), 10, 10)[0], c.result_red) << c.warps;
    }
    // With an even count the frame already holds the result and must come through unchanged; with
    // an odd one it takes the other target's pixels. Either way the frame is the bound target
    // afterwards.
    this->warp->CopyResultBack();
    EXPECT_EQ(GLRenderTarget::CurRtt, f);
    EXPECT_EQ(ReadPixel(f, 10, 10)[0], c.result_red) << c.warps;
  }
  // No target bound: nothing is drawn.
  GLRenderTarget::CurRtt = nullptr;
  this->warp->ClearRttCounter();
  this->warp->CreateWarpRtts(320, 180);
  this->warp->EyeWarp(face, 320.f, 180.f, 0.072f);
  // The counter only advances for a pass that was drawn, so a refused warp does not upset the
  // alternation.
  EXPECT_EQ(this->warp->rtt_counter, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TYPED_TEST(BeautyWarpGL, DriverOnAStandInFace) {
  this->Track(Scaled(FrontalFace(), 0.25f));
  GLRenderTarget* f = this->Frame(320, 180, 64);
  // Neutral sliders: 1, and the frame as it was.
  EXPECT_EQ(this->ctl->FaceWarp(), 1);
  // The return value says the driver ran, not that it drew: with nothing to warp it is still 1,
  // while the counter stays at 0.
  EXPECT_EQ(this->ctl->beauty_warp.rtt_counter, 0);
  EXPECT_EQ(ReadPixel(f, 100, 100), (Px{64, 128, 128, 255}));
  // The eye alone: one pass, copied back from "warp_context_1".
  this->ctl->params.eye_enlarging_mode3 = 0.5f;
  EXPECT_EQ(this->ctl->FaceWarp(), 1);
  EXPECT_EQ(this->ctl->beauty_warp.rtt_counter, 1);
  EXPECT_EQ(ReadPixel(f, 100, 100)[0], 80);
  // All eight features: six passes.
  this->ctl->params.intensity_mouth_mode3 = 1.f;
  this->ctl->params.intensity_brow_space = 1.f;
  this->ctl->params.intensity_brow_height = 1.f;
  this->ctl->params.intensity_eye_height = 1.f;
  // Zero is not neutral for the lips: it maps to an intensity of -0.45, so this feature draws as
  // well.
  this->ctl->params.intensity_lip_thick = 0.f;
  this->ctl->params.intensity_brow_thick = 1.f;
  this->ctl->params.intensity_eye_lid = 1.f;
  // Refills the frame, since the previous warp left red at 80. The test goes on reading through f,
  // which relies on the same name and size giving the same target.
  this->Frame(320, 180, 64);
  EXPECT_EQ(this->ctl->FaceWarp(), 1);
  EXPECT_EQ(this->ctl->beauty_warp.rtt_counter, 6);
  // Six passes of 16 each give 160. Eight features fit in six because some passes carry two, such
  // as eye position with mouth, and brow with eyelid.
  EXPECT_EQ(ReadPixel(f, 100, 100)[0], 64 + 6 * 16);
  // The version-2 eye mask serves the eye passes too.
  this->ctl->params.warp_mask_v = 0.51f;
  this->Frame(320, 180, 64);
  EXPECT_EQ(this->ctl->FaceWarp(), 1);
  EXPECT_NE(this->Named("g_warp_rtt_contexteye_warp"), nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  this->ctl->params.is_beauty_on = 0.49f;
  EXPECT_EQ(this->ctl->FaceWarp(), 0);
  // 0.5 itself counts as on, so the 0 expected next comes from the landmarks, 20 floats or 10
  // points, and not from the switch. The log line confirms which of the two it was.
  this->ctl->params.is_beauty_on = 0.5f;
  this->Track(std::vector<float>(20, 1.f));
  LogCapture log;
  EXPECT_EQ(this->ctl->FaceWarp(), 0);
  EXPECT_TRUE(log.Has("no landmarks"));
}

TYPED_TEST(BeautyWarpGL, FaceWarpJsonIsCheckedAtLoad) {
  const std::vector<float>& uv = this->warp->face_uv;
  ASSERT_EQ(uv.size(), 566u);
  // The second coordinates come out as 0.0161 and 0.9758, the limits of ClampSecondCoordinates, so
  // the table is clamped while it is loaded.
  EXPECT_EQ((std::vector<float>(uv.begin(), uv.begin() + 4)), (std::vector<float>{0.5f, 0.0161f, 0.5f, 0.9758f}));
  // 566 values, the right length for 283 vertices, so the rows that use it can only fail for the
  // reason they name. The first index beyond that mesh is 283.
  const std::string pairs = [] {
    std::string s = "[";
    for (int i = 0; i < 566; ++i) s += (i ? ",0.5" : "0.5");
    return s + "]";
  }();
  const struct {
    const char* what;
    std::string json;
  } bad[] = {
      {"not JSON", "{"},
      {"face_uv of 3 pairs", R"({"face_uv": [0.5, 0.0, 0.5, 1.0, 0.5, 0.5], "face_ebo": [0, 1, 2]})"},
      {"an index beyond the mesh", R"({"face_uv": )" + pairs + R"(, "face_ebo": [0, 1, 283]})"},
      {"an index beyond 16 bits", R"({"face_uv": )" + pairs + R"(, "face_ebo": [0, 1, 70000]})"},
      {"no face_ebo", R"({"face_uv": )" + pairs + "}"},
      {"eye indices beyond the eye mesh",
       R"({"face_uv": )" + pairs + R"(, "face_ebo": [0, 1, 2], "face_uv_eye": [0, 1, 2]})"},
  };
  for (const auto& c : bad) {
    ScenePackage package = BeautyPackage();
    package.Set("face_warp.json", c.json);
    const int other = MakeBeautyItem(package);
    ASSERT_GT(other, 0) << c.what;
    // Bad data does not stop the item from being made: the handle is valid, and the failure shows
    // only in what LoadResource returned to the script.
    EXPECT_EQ(ItemLoaded(other), 0) << c.what;
  }
}

// The face-shape snippet through the input image pass: a fixture warp shifting st by
// myparameter / 4 moves a ramp by that many pixels, and "is_cpu_warp" 0.5 warps on the GPU only.
TYPED_TEST(BeautyWarpGL, FaceShapeSnippetMovesTheFrame) {
  constexpr int kW = 64, kH = 32;
  this->Track(Scaled(FrontalFace(), 0.05f));
  std::vector<uint8_t> ramp;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ramp.insert(ramp.end(), {uint8_t(x * 4), uint8_t(y * 8), 0, 255});
  const GLuint input = RgbaTexture(kW, kH, ramp.data());
  this->ctl->shader_sources["s_lumora_wanghong_shader"] =
      "vec2 shader_main_wanghong(vec2 st){return st + vec2(myparameter * 0.25, 0.0);}\n";
  // The CPU variant leaves st alone, so a frame drawn with it shows no shift and can be told from
  // the GPU one.
  this->ctl->shader_sources["s_lumora_wanghong_shader_cpu"] = "vec2 shader_main_wanghong(vec2 st){return st;}\n";
  this->ctl->params.face_shape = 1;
  this->ctl->params.face_shape_level = 0.5f;  // shift 0.125 of the width: 8 pixels
  const DukValue none = dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({})");
  auto render = [&](float cpu) {
    this->ctl->params.is_cpu_warp = cpu;
    // The snippets gathered for the input pass are shared state. Resetting before and after keeps
    // one render's warp out of the next.
    BeautifyImage::ResetImageFilterShader();
    g_context.g_image_w = kW;
    g_context.g_image_h = kH;
    // Only registers the warp snippet; the drawing happens in RenderInputImage, so this has to
    // come first.
    this->ctl->FaceWarpPass(Scaled(FrontalFace(), 0.05f));
    GLRenderTarget* out = this->Frame(kW, kH, 0);
    beautify::PublishRawInput(input, true);
    EXPECT_EQ(RenderInputImage("vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}", none, none,
                               float(kW), float(kH), 0.f, -1, 0),
              1);
    std::vector<Px> row;
    for (int x = 0; x < kW; ++x) row.push_back(ReadPixel(out, x, 5));
    BeautifyImage::ResetImageFilterShader();
    return row;
  };
  const std::vector<Px> gpu = render(0.4f);
  // Column 10 samples column 18, red 72; the tolerance of 4 is one column.
  EXPECT_NEAR(gpu[10][0], (10 + 8) * 4, 4) << "a ramp moved by 8 pixels";
  EXPECT_EQ(render(0.5f), gpu) << "exactly 0.5: warped once, on the GPU";
  EXPECT_NE(render(0.6f), gpu) << "above 0.5: the CPU variant and no GPU shift";
  glDeleteTextures(1, &input);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test
