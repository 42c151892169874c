// The lip masks on the 3.3 compatibility and core contexts: the square lip box, the segmented
// crop inside the lip polygon, the highlight mask's composition, the gloss passes' uniforms, the
// occlusion mask, the stage timers, refused input, and the renderer after device loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/makeup/lip_mask_api.h"
#include "modules/makeup/makeup.h"
#include "support/gl_test.h"
#include "tests/core/frame/frame_io_support.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/log_capture.h"
#include "vivazur_test.h"

namespace kelo::test {
namespace {

constexpr int kFrame = 320;
constexpr int kLips = 56;  // layout 1: landmarks 133 to 188

// Lips an ellipse spanning x 100 to 160 and y 200 to 230, mouth corners 46 and 52 level.
std::vector<float> Landmarks() {
  // 478 floats are 239 points, enough for landmark 188, whose y is float 377. The filler 5 lies
  // far from the lips, so a mask that read a wrong landmark would get a visibly different box.
  std::vector<float> xy(478, 5.0f);
  for (int k = 0; k < kLips; ++k) {
    // The ring starts at the right corner: k = 0 gives (160, 215), and k = 14, a quarter turn,
    // gives (130, 230).
    const double a = 2.0 * 3.14159265358979323846 * k / kLips;
    xy[size_t(2 * (133 + k))] = float(130.0 + 30.0 * std::cos(a));
    xy[size_t(2 * (133 + k) + 1)] = float(215.0 + 15.0 * std::sin(a));
  }
  xy[2 * 46] = 100, xy[2 * 46 + 1] = 215, xy[2 * 52] = 160, xy[2 * 52 + 1] = 215;
  return xy;
}
// Four x, y pairs at the lip centre. They bring the vertices to 60 without widening the lip box.
const std::vector<float> kExtra = {130, 215, 131, 215, 130, 216, 131, 216};

// A fan over the lip ring; the extra points are vertices no triangle uses.
std::vector<int> Fan() {
  std::vector<int> t;
  // All triangles share vertex 0, and i runs from 1 to 54, which gives 54 triangles or 162
  // indices. None reaches vertices 56 to 59, the extra points.
  for (int i = 1; i + 1 < kLips; ++i) t.insert(t.end(), {0, i, i + 1});
  return t;
}

// Box-normalising crop texts: the lip alpha of the mask in red and alpha.
constexpr const char kCropVertex[] =
    "void main(){ st1 = uv1; st2 = uv2; vec2 p = (uv1 - aabb_xy) / aabb_wh;"
    " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }";
// The factors of 0.0 keep tex_origin and use_second in use while only the mask's alpha decides the
// colour. Otherwise the GLSL compiler could drop the unused uniforms.
constexpr const char kCropFragment[] =
    "void main(){ float a = texture2D(tex_mask, st2).a * (1.0 + 0.0 * use_second);"
    " gl_FragColor = vec4(a, texture2D(tex_origin, st1).g * 0.0, 0.0, a); }";
constexpr const char kQuadVertex[] = "void main(){ st = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";

// The base class decides which kind of GL context a test runs on. Because the base depends on the
// template argument, its members and the fixture's own must be reached through this-> in the
// tests.
template <class Base>
class LipMasks : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();
    LoadGL();
    std::vector<uint8_t> grey(size_t(kFrame * kFrame * 4), 200);
    input_ = RgbaTexture(kFrame, kFrame, grey.data());
    mask_ = Texture(8, 255);
    half_ = Texture(8, 128);
    std::vector<float> uv;
    // One coordinate pair for each of the 60 vertices, all at the texture centre. The masks are
    // uniform, so the result depends on the polygon's shape and not on where the mask is sampled.
    for (int i = 0; i < kLips + 4; ++i) uv.insert(uv.end(), {0.5f, 0.5f});
    // This sets state on the single CMakeup instance, which outlives the test. TearDown therefore
    // puts empty lists and texts back.
    CMakeup::Instance()->LipMaskInit(Fan(), uv, uv, kCropVertex, kCropFragment);
  }
  void TearDown() override {
    // The current target is a raw pointer to an object that the next call may release, so it is
    // cleared first.
    GLRenderTarget::CurRtt = nullptr;
    g_context.ReleaseGLResources();
    g_context.DeletePendingGLObjects();
    mask_.reset();
    half_.reset();
    glDeleteTextures(1, &input_);
    CMakeup::Instance()->LipMaskInit({}, {}, {}, "", "");
    Base::TearDown();
  }
  // A size x size texture of white with this alpha.
  static std::shared_ptr<GLTexture> Texture(int size, uint8_t alpha) {
    std::vector<uint8_t> px;
    for (int i = 0; i < size * size; ++i) px.insert(px.end(), {255, 255, 255, alpha});
    // The GLTexture is built around an existing GL name instead of pixels, so no upload is pending
    // when the mask code uses it.
    return std::make_shared<GLTexture>("mask", int(RgbaTexture(size, size, px.data())));
  }
  static std::vector<uint8_t> Read(uint32_t texture, int w = 128, int h = 128) { return ReadTexture(texture, w, h); }
  // The row length is fixed at 128, so this only fits textures of that width. The occlusion test,
  // with its 32 x 48 image, walks the bytes itself.
  static const uint8_t* Px(const std::vector<uint8_t>& px, int x, int y) { return &px[size_t(4 * (128 * y + x))]; }
  // The same opaque texture serves as first and second mask, so the second pass has a valid input
  // by default.
  unsigned Segmented(int lipType = 0, int secondPass = 1) {
    return CMakeup::Instance()->LipMaskGetTexture2_Native(Landmarks(), input_, kFrame, kFrame, secondPass, kExtra,
                                                          mask_.get(), mask_.get(), lipType, 1);
  }
  // The mask has alpha 128 and the highlight texture 255, so a result shows which of the two its
  // alpha came from. There is no second mask, which is allowed because the second pass is off.
  unsigned Highlight(int lipType = 0, float standard = 0.0f) {
    return CMakeup::Instance()->LipMaskGetTexture2_Native2(Landmarks(), input_, kFrame, kFrame, 0, kExtra,
                                                           half_.get(), nullptr, mask_.get(), lipType, 1, standard);
  }
  uint32_t input_ = 0;
  std::shared_ptr<GLTexture> mask_, half_;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(LipMasks, Contexts);

TYPED_TEST(LipMasks, TheSquareBoxAroundTheLips) {
  ASSERT_NE(this->Segmented(), 0u);
  const std::vector<float> box = CMakeup::Instance()->LipMaskGetAABB();
  ASSERT_EQ(box.size(), 4u);
  // The order is left, right, top, bottom as fractions of the 320 pixel frame: 90, 170, 175 and
  // 255. The box is centred on (130, 215) and equally wide and high, although the lips are 60 wide
  // and only 30 high.
  EXPECT_FLOAT_EQ(box[0], 0.28125f);
  EXPECT_FLOAT_EQ(box[1], 0.53125f);
  EXPECT_FLOAT_EQ(box[2], 0.546875f);
  EXPECT_FLOAT_EQ(box[3], 0.796875f);
}

TYPED_TEST(LipMasks, TheSegmentedMaskIsTheLipPolygon) {
  TestFramebuffer host(16, 16);
  glBindFramebuffer(GL_FRAMEBUFFER, host.fbo());
  // An odd viewport that no mask pass would choose, so the checks below show that the call puts
  // back the caller's framebuffer and viewport.
  glViewport(3, 4, 50, 60);
  const unsigned tex = this->Segmented();
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(tex, g_context.QueryRtt("g_lip_mask_texture")->getTex());
  EXPECT_EQ(BoundFramebuffer(), int(host.fbo()));
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{3, 4, 50, 60}));
  const std::vector<uint8_t> px = this->Read(tex);
  // The lip centre (130, 215) lies at crop texel 63; the box corner and the rows above the lips
  // are outside the polygon.
  for (auto [x, y] : {std::pair{63, 63}, {40, 63}, {86, 63}}) {
    const uint8_t* p = this->Px(px, x, y);
    EXPECT_EQ(p[0], 255) << x << "," << y;
    EXPECT_EQ(p[3], 255) << x << "," << y;
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
  }
  // Rows 5 and 122 fall near y 178 and 252, above and below the lips, and column 125 near x 169 is
  // right of the mouth corner. A box filled without regard to the polygon would fail here.
  for (auto [x, y] : {std::pair{2, 2}, {63, 5}, {63, 122}, {125, 63}}) {
    const uint8_t* p = this->Px(px, x, y);
    EXPECT_EQ(p[0], 0) << x << "," << y;
    EXPECT_EQ(p[3], 0) << x << "," << y;
  }
  // A second call refills the same texture.
  EXPECT_EQ(this->Segmented(), tex);
}

TYPED_TEST(LipMasks, LipTypeSixReturnsTheCropTarget) {
  CMakeup& m = *CMakeup::Instance();
  // May be null if no earlier call made the target. The comparison then shows that type 6 does not
  // create it either.
  const auto before = g_context.QueryRtt("g_lip_mask_texture");
  const unsigned tex = this->Segmented(6);
  EXPECT_EQ(tex, m.m_lipMaskRtt1->getTex());
  EXPECT_EQ(g_context.QueryRtt("g_lip_mask_texture"), before);
  const unsigned highlight = this->Highlight(6);
  ASSERT_NE(m.m_lipMaskRtt3, nullptr);
  EXPECT_EQ(highlight, m.m_lipMaskRtt3->getTex());
}

TYPED_TEST(LipMasks, TheHighlightMaskTakesTheAlphaOfTheMaskCrop) {
  CMakeup& m = *CMakeup::Instance();
  const unsigned tex = this->Highlight(2);
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(tex, m.m_lipMaskRtt4->getTex());
  const std::vector<uint8_t> result = this->Read(tex), crop = this->Read(m.m_lipMaskRtt3->getTex());
  int inside = 0;
  // i walks the alpha bytes, so i - 3 is the red byte of the same pixel.
  for (size_t i = 3; i < result.size(); i += 4) {
    ASSERT_EQ(result[i], crop[i]) << i / 4;
    if (crop[i] != 0) ++inside;
    ASSERT_EQ(result[i - 3], 0) << i / 4;  // no second mask: the reference is all zero
  }
  // The ellipse covers about 3500 texels of the crop, so this only guards against an empty or
  // nearly empty mask that would pass the comparison trivially.
  EXPECT_GT(inside, 1000);
  EXPECT_NEAR(this->Px(result, 63, 63)[3], 128, 1);
  // A positive result is the name of an existing buffer and a negative one means there is none.
  // The second buffer is not made while the last argument is 0; the call with 0.51 makes it.
  EXPECT_GT(GLBuffer::QueryManagedArrayBuffer("lipmask2_native2"), 0);
  EXPECT_LT(GLBuffer::QueryManagedArrayBuffer("lipmask2_native2_new"), 0);
  ASSERT_NE(this->Highlight(2, 0.51f), 0u);
  EXPECT_GT(GLBuffer::QueryManagedArrayBuffer("lipmask2_native2_new"), 0);
}

TYPED_TEST(LipMasks, TheStagesOfTheSegmentedMask) {
  VKAITEST_SetTraceEnabled(1);
  // Cleared right before the call, so timers recorded by the setup do not enter the list.
  VKAITEST_ClearTrace();
  ASSERT_NE(this->Segmented(), 0u);
  std::vector<std::string> timers;
  char name[64], args[64];
  uint64_t thread = 0;
  for (int i = 0; i < VKAITEST_TraceCount(); ++i) {
    VKAITEST_TraceGet(i, name, sizeof(name), args, sizeof(args), &thread);
    const std::string n = name, a = args;
    // The recorded arguments keep their quotation marks, so the comparison includes them. Other
    // timers that run inside the call are skipped.
    if (a.rfind("\"stage", 0) != 0 && a != "\"LipMaskGetTexture2\"") continue;
    if (n == "VKAI_StackTimeProfileStart") timers.push_back("+" + a);
    if (n == "VKAI_StackTimeProfileStop") timers.push_back("-" + a);
  }
  VKAITEST_SetTraceEnabled(0);
  std::vector<std::string> expected = {"+\"LipMaskGetTexture2\""};
  // The stages must follow one another without overlapping: each stops before the next starts, and
  // the outer timer encloses all six. That makes 14 entries.
  for (int s = 1; s <= 6; ++s) {
    const std::string stage = "\"stage" + std::to_string(s) + "\"";
    expected.push_back("+" + stage);
    expected.push_back("-" + stage);
  }
  expected.push_back("-\"LipMaskGetTexture2\"");
  EXPECT_EQ(timers, expected);
}

TYPED_TEST(LipMasks, TheGlossPassesHandOverTheirUniforms) {
  const std::string blur = "void main(){ gl_FragColor = texture2D(tex, st) * kernels[12] * 0.0 + vec4(offsets[24], base, 1.0); }";
  const std::string highPass =
      "void main(){ gl_FragColor = (texture2D(u_blurTexture, st) + texture2D(u_inputTexture, st)) * u_highPassStrength; }";
  // Writes the uniforms out as colour so they can be read back as bytes. Values that can exceed 1
  // are divided by 255, and the term multiplied by 0.0 keeps the remaining uniforms in use.
  const std::string finalA =
      "void main(){ gl_FragColor = vec4(u_yawAngle, u_lipGlossSpecFactor, u_clampLinearMaxYaw / 255.0,"
      " u_clampPowMaxYaw / 255.0) + 0.0 * (texture2D(u_lipColortexture, st) + texture2D(u_highpassTexture, st))"
      " * v_weight * u_lipGlossSpecPowFactor; }";
  const std::string finalB = "void main(){ gl_FragColor = vec4(v_weight / 255.0, u_lipGlossSpecPowFactor, 0.0, 1.0); }";
  const std::string shape =
      "void main(){ gl_FragColor = texture2D(tex_gloss, st2) * use_second + texture2D(tex_mask, st2) * 0.0"
      " + vec4(aabb_xy, aabb_wh) * 0.0; }";
  const std::string image = "void main(){ gl_FragColor = texture2D(tex_origin, st1) + vec4(aabb_xy, aabb_wh) * 0.0; }";
  const auto gloss = [&](const std::string& final) {
    return CMakeup::Instance()->LipGlossMaskGetTexture(Landmarks(), kFrame, kFrame, this->input_, kQuadVertex,
                                                      shape, "", image, blur, highPass, final, kExtra,
                                                      this->mask_.get(), 1, 0.25f, 0.5f, 0.0f);
  };
  const unsigned tex = gloss(finalA);
  ASSERT_NE(tex, 0u);
  const std::vector<uint8_t> a = this->Read(tex);
  // The yaw of 0.25 reads as 64 and the factor of 0.5 as 128. The 90 and 70 are not among the
  // arguments of the call; the pass supplies them itself.
  EXPECT_NEAR(this->Px(a, 10, 10)[0], 64, 1);
  EXPECT_NEAR(this->Px(a, 10, 10)[1], 128, 1);
  EXPECT_EQ(this->Px(a, 10, 10)[2], 90);
  EXPECT_EQ(this->Px(a, 10, 10)[3], 70);
  // New final text, new technique: the earlier text is not reused.
  const std::vector<uint8_t> b = this->Read(gloss(finalB));
  EXPECT_EQ(this->Px(b, 10, 10)[0], 10);
  EXPECT_EQ(this->Px(b, 10, 10)[1], 255);
  // The blur pass saw offsets[24] = (2, -2) clamped and base = 2.5 / 128.
  const std::vector<uint8_t> blurred = this->Read(CMakeup::Instance()->m_lipBluredRtt->getTex());
  EXPECT_EQ(this->Px(blurred, 5, 5)[0], 255);
  EXPECT_EQ(this->Px(blurred, 5, 5)[1], 0);
  // 2.5 / 128 * 255 is 4.98, hence 5 with a tolerance of one step.
  EXPECT_NEAR(this->Px(blurred, 5, 5)[2], 5, 1);
  for (const char* name : {"g_lip_gloss_mask_rtt1", "g_lip_gloss_mask_rtt2", "g_lip_origin_rtt", "g_lip_blured_rtt",
                           "g_lip_hp_rtt", "g_lip_gloss_delta_rtt"})
    EXPECT_EQ(g_context.m_rtts.count(name), 1u) << name;
}

TYPED_TEST(LipMasks, TheOcclusionMaskKeepsAUniformMaskAndReusesItsObjects) {
  // Width and height differ, so swapped sizes would show. The input alpha of 40 must come out as
  // 255 while the colour is kept.
  std::vector<uint8_t> px;
  for (int i = 0; i < 32 * 48; ++i) px.insert(px.end(), {100, 150, 200, 40});
  const uint32_t mask = RgbaTexture(32, 48, px.data());
  CMakeup& m = *CMakeup::Instance();
  const unsigned tex = m.LipOccuMaskProcess_Native(mask, 32, 48);
  ASSERT_NE(tex, 0u);
  const std::vector<uint8_t> out = this->Read(tex, 32, 48);
  for (size_t i = 0; i < out.size(); i += 4) {
    ASSERT_NEAR(out[i], 100, 1) << i / 4;
    ASSERT_NEAR(out[i + 1], 150, 1) << i / 4;
    ASSERT_NEAR(out[i + 2], 200, 1) << i / 4;
    ASSERT_EQ(out[i + 3], 255) << i / 4;
  }
  // A warm call makes no GL object: the same targets, buffers and programs.
  const auto programs = [] {
    std::map<std::string, uint32_t> p;
    // Records the GL program under each technique key, with 0 for an empty entry. Both a new key
    // and a rebuilt program with another name make the maps differ.
    for (const auto& [key, t] : g_context.m_techniques) p[key] = t ? t->program : 0;
    return p;
  };
  const auto before = programs();
  const size_t vbos = g_context.m_vbos.size(), rtts = g_context.m_rtts.size();
  EXPECT_EQ(m.LipOccuMaskProcess_Native(mask, 32, 48), tex);
  EXPECT_EQ(programs(), before);
  EXPECT_EQ(g_context.m_vbos.size(), vbos);
  EXPECT_EQ(g_context.m_rtts.size(), rtts);
  glDeleteTextures(1, &mask);
}

// The built-in lip polygon: an outer ring 46 to 57 over the same ellipse (corners 46 and 52 level)
// and an inner ring 58 to 63.
std::vector<float> PolygonLandmarks() {
  std::vector<float> xy = Landmarks();
  for (int k = 0; k < 12; ++k) {
    // Starts at the left corner: k = 0 gives landmark 46 at x 100, k = 3 the top at y 200, and k =
    // 6 landmark 52 at x 160.
    const double a = 3.14159265358979323846 * (1.0 + k / 6.0);
    xy[size_t(2 * (46 + k))] = float(130.0 + 30.0 * std::cos(a));
    xy[size_t(2 * (46 + k) + 1)] = float(215.0 + 15.0 * std::sin(a));
  }
  // The steps fall, so this ring runs against the outer one: 58 to 60 go left to right below the
  // centre line, and 61 to 63 come back above it.
  const double inner[6] = {10.5, 8.5, 7, 5, 3.5, 1.5};  // 58 to 63, between their outer points
  for (int i = 0; i < 6; ++i) {
    const double a = 3.14159265358979323846 * (1.0 + inner[i] / 6.0);
    xy[size_t(2 * (58 + i))] = float(130.0 + 20.0 * std::cos(a));
    xy[size_t(2 * (58 + i) + 1)] = float(215.0 + 5.0 * std::sin(a));
  }
  return xy;
}

TYPED_TEST(LipMasks, ThePolygonMaskIsTheBlurredPolygonInRedAndAlpha) {
  CMakeup& m = *CMakeup::Instance();
  const std::map<std::string, uniform_native> none;
  // Both blur texts return their input unchanged, so the texture shows the polygon as it was
  // drawn.
  const std::string identity = "vec4 shader_main(){ return texture2D(tex_color, st); }";
  const unsigned tex =
      m.LipMaskGetTextureOld_Native(PolygonLandmarks(), this->input_, kFrame, kFrame, identity, identity, none, 0, {});
  ASSERT_NE(tex, 0u);
  EXPECT_EQ(tex, g_context.QueryRtt("g_lip_mask_texture")->getTex());
  const std::vector<float> box = m.LipMaskGetAABB();
  EXPECT_FLOAT_EQ(box[0], 0.28125f);
  EXPECT_FLOAT_EQ(box[3], 0.796875f);
  // 48 vertices of x, y, intensity; landmark 46 at x 100 in the box from 90 of side 81.
  GLint size = 0;
  const GLuint vbo = GLuint(GLBuffer::QueryManagedArrayBuffer("lipmask_native"));
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  // 48 vertices of three 4-byte floats make 576 bytes.
  EXPECT_EQ(size, 576);
  float first[3] = {};
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(first), first);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_NEAR(first[0], -0.728395f, 1e-5f);
  EXPECT_FLOAT_EQ(first[2], 0.6f);
  const std::vector<uint8_t> px = this->Read(tex);
  int lit = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    ASSERT_EQ(px[i], px[i + 3]) << i / 4;
    ASSERT_EQ(px[i + 1], 0) << i / 4;
    ASSERT_EQ(px[i + 2], 0) << i / 4;
    if (px[i] > 200) ++lit;
  }
  EXPECT_GT(lit, 500);
  // Each blur text has a technique of its own; one without shader_main draws nothing, and the
  // call still returns the texture.
  EXPECT_NE(m.LipMaskGetTextureOld_Native(PolygonLandmarks(), this->input_, kFrame, kFrame, "", identity, none, 0, {}),
            0u);
  // The text as the technique stores it: the caller's blur text, here empty, followed by a main
  // that calls shader_main. Nothing defines that function, so the program cannot be built.
  const std::string emptyBlur = "\nvoid main(){gl_FragColor=shader_main();}";
  EXPECT_EQ(std::count_if(g_context.m_techniques.begin(), g_context.m_techniques.end(),
                          [&](const auto& entry) { return entry.second->fragmentShader == emptyBlur; }),
            1);
}

TYPED_TEST(LipMasks, InputTheMasksCannotDrawIsRefused) {
  CMakeup& m = *CMakeup::Instance();
  const std::vector<float> lips = Landmarks();
  // 376 floats end with landmark 187, just one short of the last lip landmark.
  const std::vector<float> shortLips(lips.begin(), lips.begin() + 376);
  const std::vector<float> sixExtra(kExtra.begin(), kExtra.begin() + 6);
  std::vector<float> nan = lips;
  // A single bad coordinate in the middle of the lips is enough for the whole call to be refused.
  nan[2 * 140] = std::nanf("");
  GLTexture* mask = this->mask_.get();
  const uint32_t in = this->input_;
  // The calls are stored and run later, in the loop. They capture by reference, so the vectors
  // above have to live as long as this table.
  struct Case {
    const char* what;
    std::function<unsigned()> call;
  } cases[] = {
      {"short landmarks", [&] { return m.LipMaskGetTexture2_Native(shortLips, in, kFrame, kFrame, 0, kExtra, mask, nullptr, 0, 1); }},
      {"six extra floats", [&] { return m.LipMaskGetTexture2(lips, in, kFrame, kFrame, 0, sixExtra, mask, nullptr, 0, 1); }},
      {"null mask", [&] { return m.LipMaskGetTexture2(lips, in, kFrame, kFrame, 0, kExtra, nullptr, nullptr, 0, 1); }},
      {"null second mask", [&] { return m.LipMaskGetTexture2(lips, in, kFrame, kFrame, 1, kExtra, mask, nullptr, 0, 1); }},
      {"null highlight", [&] { return m.LipMaskGetTexture2_Native2(lips, in, kFrame, kFrame, 0, kExtra, mask, nullptr, nullptr, 0, 1, 0); }},
      {"size 0", [&] { return m.LipMaskGetTexture2_Native2(lips, in, 0, kFrame, 0, kExtra, mask, nullptr, mask, 0, 1, 0); }},
      {"not finite", [&] { return m.LipMaskGetTexture2_Native(nan, in, kFrame, kFrame, 0, kExtra, mask, nullptr, 0, 1); }},
      {"layout 0, coordinates of layout 1", [&] { return m.LipMaskGetTexture2_Native(lips, in, kFrame, kFrame, 0, kExtra, mask, nullptr, 0, 0); }},
      {"gloss null", [&] { return m.LipGlossMaskGetTexture(lips, kFrame, kFrame, in, kQuadVertex, "", "", "", "", "", "", kExtra, nullptr, 1, 0, 0, 0); }},
      {"occlusion size 0", [&] { return m.LipOccuMaskProcess_Native(in, 0, 48); }},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so the message of an earlier one cannot satisfy the check.
    LogCapture log;
    EXPECT_EQ(c.call(), 0u) << c.what;
    EXPECT_TRUE(log.Has("no lip mask")) << c.what << ": " << log.text();
  }
  // Lip lists that do not fit the vertices.
  std::vector<float> uv(2 * (kLips + 4), 0.5f);
  std::vector<int> outside = Fan();
  // Vertices are numbered 0 to 59, so 60 is the first index outside. The second pair in the loop
  // has valid indices but coordinates for only 59 vertices.
  outside.back() = kLips + 4;
  for (auto [indices, coords] : {std::pair{outside, uv}, {Fan(), std::vector<float>(uv.begin(), uv.end() - 2)}}) {
    m.LipMaskInit(indices, coords, coords, kCropVertex, kCropFragment);
    LogCapture log;
    EXPECT_EQ(this->Segmented(), 0u);
    EXPECT_TRUE(log.Has("no lip mask")) << log.text();
  }
}

// Where the mask texture cannot be made, the call gives no mask and says so in two lines: the one
// hosts have long looked for, and the one naming the call.
TYPED_TEST(LipMasks, AMaskTextureThatCannotBeMadeIsLogged) {
  ASSERT_NE(this->Segmented(), 0u);  // every other target the call draws into is made
  g_context.m_rtts.erase("g_lip_mask_texture");
  const PFNGLGENTEXTURESPROC real = glad_glGenTextures;
  // Stands in for a driver that hands out no texture names: every requested name is 0.
  glad_glGenTextures = [](GLsizei n, GLuint* names) { std::fill(names, names + n, 0u); };
  LogCapture log;
  const unsigned tex = this->Segmented();
  glad_glGenTextures = real;
  EXPECT_EQ(tex, 0u);
  EXPECT_EQ(log.Count("lipmask create tex error!!!!!!\n"), 1u) << log.text();
  // The two messages are matched as one string, so they must come directly after one another and
  // in this order.
  EXPECT_TRUE(log.Has("lipmask create tex error!!!!!!\nLipMaskGetTexture2_Native: no lip mask\n")) << log.text();
  // The next call makes the texture.
  EXPECT_NE(this->Segmented(), 0u);
}

TYPED_TEST(LipMasks, DeviceLossForgetsTheLipObjects) {
  CMakeup& m = *CMakeup::Instance();
  for (bool safe : {false, true}) {
    const unsigned tex = this->Segmented();
    ASSERT_NE(tex, 0u);
    ASSERT_NE(g_lip_context, nullptr);
    ASSERT_NE(m.m_lipMaskRtt1, nullptr);
    if (safe)
      g_context.ReleaseGLResourcesSafe();
    else
      g_context.ReleaseGLResources();
    // The plain release deletes the texture, while the safe one only forgets it and leaves the GL
    // name alive. That is why the test deletes it itself in the safe case.
    EXPECT_EQ(glIsTexture(tex) == GL_TRUE, safe);
    EXPECT_EQ(g_context.QueryRtt("g_lip_mask_texture"), nullptr);
    EXPECT_EQ(m.m_lipMaskRtt1, nullptr);
    EXPECT_EQ(g_lip_context, nullptr);
    if (safe) glDeleteTextures(1, &tex);
    // The next mask makes its objects again.
    const unsigned next = this->Segmented();
    EXPECT_NE(next, 0u);
    EXPECT_TRUE(glIsTexture(next));
    // The first round ends with live objects again, so the second release also has something to
    // forget.
    EXPECT_NE(m.m_lipMaskRtt1, nullptr);
  }
}

}  // namespace
}  // namespace kelo::test
