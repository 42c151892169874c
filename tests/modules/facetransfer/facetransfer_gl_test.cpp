// The face-change filter and its script function on the 3.3 compatibility and core contexts:
// the result in "facechange_rtt2" and the caller's framebuffer, the colour ranges, large meshes,
// techniques that follow their texts, and the inputs it refuses before touching GL.
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_texture.h"
#include "modules/facetransfer/facetransfer.h"
#include "script/dukglue/dukglue.h"
#include "tests/modules/face_editor/editor_faces.h"
#include "tests/modules/global/passes/render_pass_fixture.h"

namespace kelo::test {
namespace {

// Runs the face-change filter on small generated images and compares the pixels of
// "facechange_rtt2", the caller's framebuffer and the GL state with what they must be. The
// fixture's input is neutral: base and face are the same picture, both masks are white, the
// landmark sets are equal and the triangles cover the whole image, so the filter has to return the
// picture itself. Tests then change parts of that input and look for the effect. FaceChangeInput
// holds raw pointers to textures the fixture owns, so a replaced texture must be put into the
// input again before the next call.
constexpr int kW = 64, kH = 48;

// Ps, st and tex are used without a declaration here, so the text only compiles with declarations
// supplied around it. Ps runs from 0 to 1 and is spread to clip space: 0 gives -1, 0.5 gives 0 and
// 1 gives 1.
constexpr const char kMaskVS[] = "void main(){ st = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kMaskFS[] = "void main(){ gl_FragColor = texture2D(tex, st); }";
// The vertex lands where its own texture coordinate st1 points, and the source is read at the same
// st1, so each pixel is drawn back where it came from.
constexpr const char kFaceVS[] =
    "void main(){ st_dst = st1; st_src = st1; st_mask = st3; gl_Position = vec4(st1 * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kSourceFS[] = "void main(){ gl_FragColor = texture2D(tex, st_src); }";
constexpr const char kColourFS[] = "void main(){ gl_FragColor = vec4(userColor1, 1.0); }";

std::shared_ptr<GLTexture> Texture(const std::vector<uint8_t>& rgba, int w, int h) {
  std::shared_ptr<uint8_t> pixels(new uint8_t[rgba.size()], std::default_delete<uint8_t[]>());
  std::copy(rgba.begin(), rgba.end(), pixels.get());
  auto t = std::make_shared<GLTexture>("test", pixels, w, h, 3, 0, 0, 4);
  t->GetTexture(0, false);
  return t;
}

std::vector<uint8_t> Grey(int w, int h, uint8_t v) {
  std::vector<uint8_t> px(size_t(w) * h * 4, v);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

// n points on a jittered grid inside a w x h image, none on a line with two others.
std::vector<float> Mesh(int n, int w, int h) {
  std::vector<float> p;
  // The grid is the smallest square that holds n points: 10 x 10 for 100, 9 x 9 for 73, 32 x 32
  // for 1003.
  const int side = int(std::ceil(std::sqrt(double(n))));
  for (int k = 0; k < n; ++k) {
    const int i = k % side, j = k / side;
    // The jitter is at most 0.23 of a cell, so a point stays inside its cell and no two coincide.
    // With 100 points on a width of 64 a cell is 6 wide and the first x is 2 + 60 * 0.5 / 10 = 5.
    p.push_back(2.f + (w - 4.f) * (i + 0.5f + 0.23f * std::sin(1.7f * k)) / side);
    p.push_back(2.f + (h - 4.f) * (j + 0.5f + 0.21f * std::cos(2.3f * k)) / side);
  }
  return p;
}

// Two triangles over the whole image.
std::vector<float> Cover(int w, int h) {
  const float W = float(w), H = float(h);
  return {0, 0, W, 0, W, H, 0, 0, W, H, 0, H};
}

template <class Base>
class FaceChange : public RenderPassFixture<Base> {
 protected:
  void SetUp() override {
    RenderPassFixture<Base>::SetUp();
    g_context.g_image_w = g_context.m_ai_width = kW;
    g_context.g_image_h = g_context.m_ai_height = kH;
    picture = Ramp(kW, kH);
    base = Texture(picture, kW, kH);
    face = Texture(picture, kW, kH);
    mask = Texture(Grey(8, 8, 255), 8, 8);
    mask1 = Texture(Grey(8, 8, 255), 8, 8);
    in = Input(100);
  }
  void TearDown() override {
    in = FaceChangeInput{};
    // The input's raw pointers are cleared first, then the textures go before the base teardown,
    // since deleting a GL texture needs its context.
    base.reset();
    face.reset();
    mask.reset();
    mask1.reset();
    RenderPassFixture<Base>::TearDown();
  }

  FaceChangeInput Input(int points) {
    FaceChangeInput i;
    i.check_a = i.check_b = "x";
    i.face_fs = kSourceFS;
    i.face_vs = kFaceVS;
    i.mask_vs = kMaskVS;
    i.mask_fs = kMaskFS;
    i.base = base.get();
    i.face = face.get();
    i.mask = mask.get();
    i.mask1 = mask1.get();
    i.base_mesh = i.face_mesh = Mesh(points, kW, kH);
    i.mask_mesh = Mesh(points, 8, 8);
    i.face_landmarks = i.base_landmarks = Mesh(75, kW, kH);
    i.base_triangles = i.face_triangles = Cover(kW, kH);
    i.face_low = i.face_high = i.base_low = i.base_high = 0.1f;
    return i;
  }

  struct GLSnapshot {
    int framebuffer;
    std::array<int, 4> viewport;
    GLboolean blend, cull, depth_mask;
    // The number of render targets is part of the state, so a refused call that had made a target
    // would differ too.
    size_t targets;
    bool operator==(const GLSnapshot& o) const {
      return framebuffer == o.framebuffer && viewport == o.viewport && blend == o.blend && cull == o.cull &&
             depth_mask == o.depth_mask && targets == o.targets;
    }
  };
  static GLSnapshot Snapshot() {
    GLSnapshot s{BoundFramebuffer(), CurrentViewport(), glIsEnabled(GL_BLEND), glIsEnabled(GL_CULL_FACE), GL_FALSE,
                 g_context.m_rtts.size()};
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
    return s;
  }

  std::vector<uint8_t> picture;
  std::shared_ptr<GLTexture> base, face, mask, mask1;
  FaceChangeInput in;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(FaceChange, Contexts);

TYPED_TEST(FaceChange, EqualFacesLeaveTheBaseImage) {
  EXPECT_EQ(vkGetFaceTransferTexID(), 0);
  TestFramebuffer caller(kW, kH);
  caller.Bind();
  ASSERT_EQ(CFaceTransfer::get_instance().FaceChangeFilter(this->in), 0);
  EXPECT_LE(MaxDifference(TargetPixels("facechange_rtt2"), this->picture), 1);
  const std::shared_ptr<GLRenderTarget> result = g_context.QueryRtt("facechange_rtt2");
  EXPECT_EQ(vkGetFaceTransferTexID(), int(result->getTex()));
  EXPECT_EQ(result->width, kW);
  // The caller's framebuffer and viewport are back, the result copied into them.
  EXPECT_EQ(BoundFramebuffer(), int(caller.fbo()));
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{0, 0, kW, kH}));
  EXPECT_LE(MaxDifference(ReadPixels(0, 0, kW, kH), this->picture), 1);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(FaceChange, FaceColourRangeReachesTheShader) {
  this->face = Texture(Grey(kW, kH, 128), kW, kH);
  this->in.face = this->face.get();
  this->in.face_fs = kColourFS;
  ASSERT_EQ(CFaceTransfer::get_instance().FaceChangeFilter(this->in), 0);
  const std::vector<uint8_t> px = TargetPixels("facechange_rtt2");
  // Byte offset of the middle pixel, four bytes to a pixel: (24 * 64 + 32) * 4 = 6272.
  const size_t centre = (size_t(kH / 2) * kW + kW / 2) * 4;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[centre + c], 128, 1) << c;
}

// A technique is built again when another call brings other shader texts.
TYPED_TEST(FaceChange, NewShaderTextsAreUsed) {
  // This first call makes the filter build its technique from kSourceFS; without it the green text
  // would be the first one seen, and a kept old technique would go unnoticed.
  ASSERT_EQ(CFaceTransfer::get_instance().FaceChangeFilter(this->in), 0);
  this->in.face_fs = "void main(){ gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
  ASSERT_EQ(CFaceTransfer::get_instance().FaceChangeFilter(this->in), 0);
  const std::vector<uint8_t> px = TargetPixels("facechange_rtt2");
  const size_t centre = (size_t(kH / 2) * kW + kW / 2) * 4;
  EXPECT_EQ(px[centre + 1], 255);
  EXPECT_EQ(px[centre], 0);
}

TYPED_TEST(FaceChange, LargeMeshesDrawWholly) {
  // 73 is one more than the 72 points refused further down. The result does not depend on how
  // dense the mesh is, so each size must give the same picture.
  for (int n : {73, 1003, 1200}) {
    SCOPED_TRACE(n);
    this->in = this->Input(n);
    ASSERT_EQ(CFaceTransfer::get_instance().FaceChangeFilter(this->in), 0);
    EXPECT_LE(MaxDifference(TargetPixels("facechange_rtt2"), this->picture), 1);
  }
  EXPECT_EQ(GLErrorNow(), 0u);
}

// With the host's buffer matrix on, the copy into the caller's framebuffer is turned upside down;
// "facechange_rtt2" itself is not.
TYPED_TEST(FaceChange, BufferMatrixFlipsTheCallersCopy) {
  std::vector<uint8_t> rows(size_t(kW) * kH * 4);
  // Every row has its own grey, y * 5, from 0 up to 235 in row 47, which fits a byte.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 4; ++c) rows[(size_t(y) * kW + x) * 4 + c] = uint8_t(c == 3 ? 255 : y * 5);
  this->base = Texture(rows, kW, kH);
  this->face = Texture(rows, kW, kH);
  this->in.base = this->base.get();
  this->in.face = this->face.get();
  TestFramebuffer caller(kW, kH);
  caller.Bind();
  g_context.m_buf_mat.enabled = 1;
  const int result = CFaceTransfer::get_instance().FaceChangeFilter(this->in);
  // The matrix is reset before the assertion, since a failing ASSERT leaves the test at once and
  // would keep it on for the tests after.
  g_context.m_buf_mat = mat_s{};
  ASSERT_EQ(result, 0);
  // Row 0 now holds the last row's 235. The tolerance of 3 is below the step of 5 between rows, so
  // a copy shifted by one row fails.
  EXPECT_NEAR(ReadPixel(10, 0)[0], (kH - 1) * 5, 3);
  EXPECT_NEAR(ReadPixel(10, kH - 1)[0], 0, 3);
  EXPECT_LE(MaxDifference(TargetPixels("facechange_rtt2"), rows), 1);
}

// A base image that is the texture of a target the filter draws into is copied first.
TYPED_TEST(FaceChange, BaseImageOfAScratchTargetIsCopiedFirst) {
  // The filter draws into a target of this name itself, so reading the base straight from it would
  // use one texture as source and destination at once.
  TargetWith("g_rtt_context5", kW, kH, this->picture);
  GLTexture scratch;
  scratch.setTex(int(g_context.QueryRtt("g_rtt_context5")->getTex()));
  scratch.setWidth(kW);
  scratch.setHeight(kH);
  this->in.base = &scratch;
  ASSERT_EQ(CFaceTransfer::get_instance().FaceChangeFilter(this->in), 0);
  scratch.setTex(0);  // the target's texture is the target's
  EXPECT_LE(MaxDifference(TargetPixels("facechange_rtt2"), this->picture), 1);
}

TYPED_TEST(FaceChange, RefusedInputChangesNoGLState) {
  TestFramebuffer caller(kW, kH);
  caller.Bind();
  glViewport(1, 2, 30, 20);
  // The filter turns blending off on its way to drawing, so starting with it on makes a refusal
  // that comes too late visible.
  glEnable(GL_BLEND);
  const auto before = this->Snapshot();
  GLTexture empty;
  struct Case {
    const char* name;
    // The empty texture comes in as an argument because a lambda that captures cannot convert to a
    // function pointer.
    void (*spoil)(FaceChangeInput&, GLTexture*);
  } cases[] = {
      {"no base", [](FaceChangeInput& i, GLTexture*) { i.base = nullptr; }},
      {"no face", [](FaceChangeInput& i, GLTexture*) { i.face = nullptr; }},
      {"no mask", [](FaceChangeInput& i, GLTexture*) { i.mask = nullptr; }},
      {"no second mask", [](FaceChangeInput& i, GLTexture*) { i.mask1 = nullptr; }},
      {"empty base", [](FaceChangeInput& i, GLTexture* e) { i.base = e; }},
      {"72 points", [](FaceChangeInput& i, GLTexture*) { i.base_mesh.resize(144); }},
      {"short face mesh", [](FaceChangeInput& i, GLTexture*) { i.face_mesh.resize(i.base_mesh.size() - 2); }},
      {"short mask mesh", [](FaceChangeInput& i, GLTexture*) { i.mask_mesh.resize(10); }},
      {"one landmark", [](FaceChangeInput& i, GLTexture*) { i.face_landmarks.resize(2); }},
      {"short base landmarks", [](FaceChangeInput& i, GLTexture*) { i.base_landmarks.resize(20); }},
      {"mesh on a line", [](FaceChangeInput& i, GLTexture*) {
         for (size_t k = 1; k < i.base_mesh.size(); k += 2) i.base_mesh[k] = 5;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaceChangeInput spoilt = this->in;
    c.spoil(spoilt, &empty);
    EXPECT_EQ(CFaceTransfer::get_instance().FaceChangeFilter(spoilt), -1);
    EXPECT_TRUE(this->Snapshot() == before);
    EXPECT_FALSE(g_context.QueryRtt("facechange_rtt2"));
  }
  glDisable(GL_BLEND);
}

// An empty check text: "invalid shader" on the default logger and -1, with the targets made and
// depth writes, blending and culling off, as before the check.
TYPED_TEST(FaceChange, EmptyCheckTextIsAnInvalidShader) {
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  spdlog::default_logger()->sinks().push_back(sink);
  glEnable(GL_BLEND);
  this->in.check_b.clear();
  // EXPECT and not ASSERT: the test has to go on to take the sink off the default logger, because
  // the sink writes to the local stream log, which ends with this function.
  EXPECT_EQ(CFaceTransfer::get_instance().FaceChangeFilter(this->in), -1);
  auto& sinks = spdlog::default_logger()->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  EXPECT_NE(log.str().find("invalid shader"), std::string::npos);
  for (const char* name : {"g_rtt_context5", "facechange_rtt", "facechange_rtt2"})
    EXPECT_TRUE(g_context.QueryRtt(name)) << name;
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  GLboolean depth = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
  EXPECT_FALSE(depth);
  glDepthMask(GL_TRUE);
}

// The script function reads its forty arguments and answers with the filter's result.
TYPED_TEST(FaceChange, ScriptFunctionPushesTheResult) {
  duk_context* ctx = ModulesHeap().get();
  for (auto [name, texture] : {std::pair{"__base", this->base.get()}, {"__face", this->face.get()},
                               {"__mask", this->mask.get()}, {"__mask1", this->mask1.get()}}) {
    dukglue::types::DukType<GLTexture*>::push(ctx, texture);
    duk_put_global_string(ctx, name);
  }
  const auto json = [](const std::vector<float>& v) { return nlohmann::json(v).dump(); };
  std::string args[40];
  // Arguments not set below reach the function as undefined, and the first call still has to
  // answer 0 with them.
  for (std::string& a : args) a = "undefined";
  args[0] = args[2] = "'x'";
  args[6] = "'" + std::string(kSourceFS) + "'";
  args[8] = "__base", args[9] = "__face", args[10] = "__mask", args[37] = "__mask1";
  args[11] = args[12] = json(this->in.face_landmarks);
  args[13] = args[14] = json(this->in.base_triangles);
  args[16] = args[17] = args[35] = args[36] = "0.1";
  args[31] = args[32] = json(this->in.base_mesh);
  args[33] = "'" + std::string(kFaceVS) + "'";
  args[34] = json(this->in.mask_mesh);
  args[38] = "'" + std::string(kMaskVS) + "'", args[39] = "'" + std::string(kMaskFS) + "'";
  const auto call = [&]() {
    std::string text = "Vantelisk.FaceChangeFilter(";
    for (int i = 0; i < 40; ++i) text += (i ? "," : "") + args[i];
    return RunOnModules("return " + text + ");");
  };
  EXPECT_EQ(call(), "0");
  EXPECT_LE(MaxDifference(TargetPixels("facechange_rtt2"), this->picture), 1);
  args[9] = "7";  // a number is no texture
  EXPECT_EQ(call(), "-1");
  // The face is put back first, so the next -1 comes from the array in args[2] alone.
  args[9] = "__face";
  args[2] = "[1]";  // an array is no string: an empty check text
  EXPECT_EQ(call(), "-1");
  // The script names go first, then the native links, so that the heap keeps no object pointing at
  // textures that TearDown releases.
  for (const char* name : {"__base", "__face", "__mask", "__mask1"}) EvalOnModules(std::string("delete ") + name + ";");
  for (GLTexture* t : {this->base.get(), this->face.get(), this->mask.get(), this->mask1.get()})
    dukglue_invalidate_object(ctx, t);
}

}  // namespace
}  // namespace kelo::test
