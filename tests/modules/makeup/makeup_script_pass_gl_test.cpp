// The script-value layer pass, the scripts' filter pass, the brow warp, the first-generation
// pipeline and the eye mask on the 3.3 compatibility and core contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/gl/gl_script_technique.h"
#include "makeup_fixture.h"
#include "makeup_pass_fixture.h"
#include "tests/core/log_capture.h"
#include "vivazur_test.h"

namespace kelo::test {
namespace {

using Uniforms = std::map<std::string, uniform_native>;
constexpr Rgba kGreen = {0, 255, 0, 255};

// Base is the context kind, so a test of this suite runs once on the compatibility context and
// once on the core one. Canvas must run before a test touches `five` or `nine`.
template <class Base>
class ScriptPass : public MakeupPassTest<Base> {
 protected:
  // Context 9 blue and current, context 5 green; the globals name context 9 as the raw input.
  void Canvas(int w, int h) {
    this->Frame(w, h);
    this->five = this->Target(makeup::kContext5);
    this->nine = this->Target(makeup::kContext9);
    this->Fill(*this->five, 0, 1, 0);
    this->Fill(*this->nine, 0, 0, 1);
    // Bound last on purpose: with another target current, the layer pass first draws the raw input
    // into context 9, which the tests other than those about that path do not want.
    this->nine->bind();
    NameRawInput(this->nine->getTex());
  }
  static void NameRawInput(uint32_t texture) {
    EvalOnModules("Vantelisk.m_texid_raw_input = " + std::to_string(texture) + ";");
  }
  // An empty script object, used where a pass expects uniforms and the test has none to give.
  static DukValue Object() { return EvalOnModules("({})"); }
  // The left half one colour, the right half another.
  static void Split(GLRenderTarget& t, Rgba left, Rgba right) {
    // Fills the whole target with the left colour, then clears only the right part through the
    // scissor.
    MakeupPassTest<Base>::Fill(t, left[0] / 255.0f, left[1] / 255.0f, left[2] / 255.0f);
    GLint fbo = 0;
    // The framebuffer binding is saved here and put back at the end, so a caller may split a
    // target that is not the bound one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    t.bindonly();
    glEnable(GL_SCISSOR_TEST);
    // The width is total minus left half, so an odd width leaves no uncovered column: 65 gives 32
    // and 33.
    glScissor(t.width / 2, 0, t.width - t.width / 2, t.height);
    glClearColor(right[0] / 255.0f, right[1] / 255.0f, right[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left on, the scissor would clip the draws under test. The clear colour, in contrast, stays
    // changed after this method.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(fbo));
  }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(ScriptPass, Contexts);

TYPED_TEST(ScriptPass, ModeZeroCopiesTheFrameUnderAnEnlargedQuadThenDrawsTheLayer) {
  this->Canvas(400, 400);
  const Mesh quad = Mesh().Quad(0.4f, 0.4f, 0.6f, 0.6f);
  // The layer takes its blue from the texture it samples. Magenta in the middle of context 9
  // therefore shows that the copy held the blue frame before the layer was drawn.
  CMakeup::Instance()->MakeupFilterPassKELO(
      kLayerVertex, "void main(){ gl_FragColor = vec4(1.0, 0.0, texture2D(tex, stf).b, 1.0); }", this->Object(),
      quad.vertices, quad.indices, 0, {});
  // 0.395 .. 0.605 of 400 pixels is 158 .. 242; the layer covers 160 .. 240.
  EXPECT_EQ(this->Pixel(*this->five, 159, 200), kBlue);
  EXPECT_EQ(this->Pixel(*this->five, 241, 200), kBlue);
  EXPECT_EQ(this->Pixel(*this->five, 157, 200), kGreen);
  EXPECT_EQ(this->Pixel(*this->nine, 200, 200), (Rgba{255, 0, 255, 255}));
  // Pixel 159 lies in the enlarged copy area but outside the layer, so context 9 keeps its blue
  // there.
  EXPECT_EQ(this->Pixel(*this->nine, 159, 200), kBlue);
  EXPECT_EQ(GLRenderTarget::CurRtt, this->nine.get());

  // Copy geometry of the same length is used as it is.
  const Mesh wide = Mesh().Quad(0.1f, 0.1f, 0.9f, 0.9f);
  // Pixel 60 is at 0.15 of the width: inside the given 0.1 to 0.9, outside the 0.395 of the
  // derived quad. Context 5 was still green there, so a match with context 9 proves that the given
  // geometry was used.
  CMakeup::Instance()->MakeupFilterPassKELO(kLayerVertex, kSourceProbe, this->Object(), quad.vertices, quad.indices,
                                            0, wide.vertices);
  EXPECT_EQ(this->Pixel(*this->five, 60, 60), this->Pixel(*this->nine, 60, 60));
}

TYPED_TEST(ScriptPass, OtherModesBlendAndLeaveContext5Alone) {
  this->Canvas(64, 32);
  const std::vector<uint8_t> five = this->Pixels(*this->five);
  const Mesh full = Mesh().Quad(0, 0, 1, 1);
  // Half-transparent red over opaque blue: red and blue become 0.5, about 128, and alpha becomes
  // 0.5 * 0.5 + 1 * 0.5 = 0.75, about 191. The tolerance of 3 allows for rounding.
  CMakeup::Instance()->MakeupFilterPassKELO(kLayerVertex, "void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 0.5); }",
                                            this->Object(), full.vertices, full.indices, 1, {});
  EXPECT_TRUE(ColorNear(this->Pixel(*this->nine, 10, 10), {128, 0, 128, 191}, 3));
  EXPECT_EQ(this->Pixels(*this->five), five);
  // The pass must switch blending off again, or later draws would blend too.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TYPED_TEST(ScriptPass, WithAnotherTargetCurrentTheFrameIsDrawnIntoContext9First) {
  this->Canvas(64, 32);
  std::vector<uint8_t> pixels(64 * 32 * 4, 0);
  // Red 200 with full alpha, a colour that neither Canvas target holds, so its origin is certain
  // when it shows up in context 9.
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 200, pixels[i + 3] = 255;
  const GLuint input = TexelTexture(64, 32, pixels);
  this->NameRawInput(input);
  // Makes context 5 current, the condition that sends the pass through the extra draw.
  this->five->bind();
  LogCapture log;
  // The layer reaches only to pixel 16 by 8. The pixel read at 40, 20 is outside it and can only
  // come from the frame draw.
  const Mesh corner = Mesh().Quad(0, 0, 0.25f, 0.25f);
  CMakeup::Instance()->MakeupFilterPassKELO(kLayerVertex, kSourceProbe, this->Object(), corner.vertices,
                                            corner.indices, 0, {});
  EXPECT_TRUE(log.Has("renderinput into context9"));
  EXPECT_EQ(GLRenderTarget::CurRtt, this->nine.get());
  // After the extra draw the script global names context 9's texture, so later passes read the new
  // frame rather than the old input.
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input"), double(this->nine->getTex()));
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input_is_rgba"), 1.0);
  EXPECT_EQ(this->Pixel(*this->nine, 40, 20), (Rgba{200, 0, 0, 255}));
  glDeleteTextures(1, &input);
}

TYPED_TEST(ScriptPass, FilterPassObjectFormDrawsWhatTheFlatArraysDraw) {
  this->Canvas(64, 32);
  const std::string fs = "void main(){ gl_FragColor = vec4(uv, texture2D(tex, stf).b, 1.0); }";
  CMakeup& m = *CMakeup::Instance();
  // The last but one argument picks the form: 0 takes objects of named points, 1 takes flat lists.
  // Points and coordinates are objects with the same keys a, b and c.
  m.MakeupFilterPass("vec2 uv;", kLayerVertex, this->Object(), fs, this->Object(),
                     EvalOnModules("({a: [.1, .2], b: [.9, .2], c: [.5, .9]})"),
                     EvalOnModules("({a: [0, 0], b: [1, 0], c: [.5, 1]})"), EvalOnModules("({t: [0, 1, 2]})"), 0, 0);
  const std::vector<uint8_t> object = this->Pixels(*this->nine);
  // On 64 x 32 pixels the triangle covers 32, 12 but not 2, 30, so the picture is known to be
  // drawn and to be bounded before it serves as the reference.
  EXPECT_NE(this->Pixel(*this->nine, 32, 12), kBlue);
  EXPECT_EQ(this->Pixel(*this->nine, 2, 30), kBlue);

  // The flat form starts from the same blue; otherwise the object form's picture would still be
  // there to match.
  this->Fill(*this->nine, 0, 0, 1);
  m.MakeupFilterPass("vec2 uv;", kLayerVertex, this->Object(), fs, this->Object(),
                     EvalOnModules("[.1, .2, .9, .2, .5, .9]"), EvalOnModules("[0, 0, 1, 0, .5, 1]"),
                     EvalOnModules("[0, 1, 2]"), 1, 0);
  EXPECT_EQ(this->Pixels(*this->nine), object);

  // One capture serves the four refused calls, as their messages differ: an empty declaration
  // text, a point of one number, two points against one coordinate pair, and index 2 with only
  // vertices 0 and 1.
  LogCapture log;
  m.MakeupFilterPass("", kLayerVertex, this->Object(), fs, this->Object(), EvalOnModules("[0, 0]"),
                     EvalOnModules("[0, 0]"), DukValue(), 1, 0);
  EXPECT_TRUE(log.Has("invalid shader\n"));
  m.MakeupFilterPass("vec2 uv;", kLayerVertex, this->Object(), fs, this->Object(), EvalOnModules("({a: [.1]})"),
                     EvalOnModules("({a: [0, 0]})"), DukValue(), 0, 0);
  EXPECT_TRUE(log.Has("is not an array of 2 numbers"));
  m.MakeupFilterPass("vec2 uv;", kLayerVertex, this->Object(), fs, this->Object(), EvalOnModules("[0, 0, 1, 0]"),
                     EvalOnModules("[0, 0]"), DukValue(), 1, 0);
  EXPECT_TRUE(log.Has("do not pair up"));
  m.MakeupFilterPass("vec2 uv;", kLayerVertex, this->Object(), fs, this->Object(), EvalOnModules("[0, 0, 1, 0]"),
                     EvalOnModules("[0, 0, 1, 0]"), EvalOnModules("[0, 1, 2]"), 1, 0);
  EXPECT_TRUE(log.Has("triangle index 2 is outside the 2 vertices"));
  // Context 9 still holds the reference picture, so the refused calls drew nothing.
  EXPECT_EQ(this->Pixels(*this->nine), object);
}

TEST(MakeupWarpEdges, EveryWholeTriangleGivesItsThreeEdges) {
  struct Case {
    std::vector<int> indices, edges;
  };
  // Triangle a, b, c gives the pairs ab, ac, bc: 2, 1, 3 becomes 2 1, 2 3, 1 3. An edge shared by
  // two triangles is listed twice, and indices after the last whole triangle are ignored.
  const Case cases[] = {{{0, 1, 2, 2, 1, 3}, {0, 1, 0, 2, 1, 2, 2, 1, 2, 3, 1, 3}},
                        {{0, 1, 2, 2, 1, 3, 5}, {0, 1, 0, 2, 1, 2, 2, 1, 2, 3, 1, 3}},
                        {{0, 1}, {}}};
  // Starts with a stray value and is reused between cases, so a pass also shows that the function
  // replaces the list rather than adding to it.
  std::vector<int> edges = {9};
  for (const Case& c : cases) {
    makeup::WarpEdgeList(c.indices, edges);
    EXPECT_EQ(edges, c.edges);
  }
}

// Warp probes: the first draw moves the region at st to Ps, the second copies Ps back.
constexpr const char kWarpFirst[] = "void main(){ stf = st; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kWarpSecond[] = "void main(){ stf = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";

// The right half of a 64 x 32 frame takes the left half's picture.
const std::vector<float> kWarpPoints = {32, 0, 64, 0, 64, 32, 32, 32, 0, 0, 32, 0, 32, 32, 0, 32};

TYPED_TEST(ScriptPass, NativeWarpDrawsThroughTheIntermediateTargetBackIntoTheEntryTarget) {
  this->Canvas(64, 32);
  this->Split(*this->nine, kGreen, kBlue);
  glViewport(0, 0, 64, 32);  // the first draw keeps the caller's viewport
  CMakeup& m = *CMakeup::Instance();
  // The 16 numbers are 8 points: the first four say where the region goes, the last four where it
  // is taken from. The triangles therefore index 4 vertices.
  m.MakeupWarpKELO_Native(64, 32, kWarpFirst, kSourceProbe, kWarpSecond, kSourceProbe, {}, kWarpPoints, 0,
                          {0, 1, 2, 0, 2, 3});
  // The right half, blue before, now shows the green of the left, while the left half itself is
  // unchanged.
  EXPECT_EQ(this->Pixel(*this->nine, 48, 16), kGreen);
  EXPECT_EQ(this->Pixel(*this->nine, 8, 16), kGreen);
  EXPECT_EQ(GLRenderTarget::CurRtt, this->nine.get());
  EXPECT_EQ(CurrentViewport(), (std::array<int, 4>{0, 0, 64, 32}));
  // The intermediate target stays registered under this name after the warp, which lets the next
  // step make it current.
  auto intermediate = g_context.QueryRtt("facechange_rtt");
  ASSERT_TRUE(intermediate);
  EXPECT_EQ(intermediate->width, 64);

  LogCapture log;
  // With the intermediate target current, the warp would read from and write to the same picture,
  // so it is refused.
  intermediate->bind();
  m.MakeupWarpKELO_Native(64, 32, kWarpFirst, kSourceProbe, kWarpSecond, kSourceProbe, {}, kWarpPoints, 0,
                          {0, 1, 2});
  EXPECT_TRUE(log.Has("the current target is the intermediate target"));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The plain GL call does not touch the library's own record of the current target, so both are
  // reset here.
  GLRenderTarget::CurRtt = nullptr;
  m.MakeupWarpKELO_Native(64, 32, kWarpFirst, kSourceProbe, kWarpSecond, kSourceProbe, {}, kWarpPoints, 0,
                          {0, 1, 2});
  EXPECT_TRUE(log.Has("no current target"));
  // A valid target again, so that the bad triangle index is what the next call reports.
  this->nine->bind();
  m.MakeupWarpKELO_Native(64, 32, kWarpFirst, kSourceProbe, kWarpSecond, kSourceProbe, {}, kWarpPoints, 0,
                          {0, 1, 7});
  EXPECT_TRUE(log.Has("triangle index 7 is outside the 4 vertices"));
}

TYPED_TEST(ScriptPass, ScriptWarpTriangulatesWhenGivenNoTriangles) {
  this->Canvas(64, 32);
  // The entry target is another frame target: the frame is drawn into context 9 first.
  auto entry = g_context.SetRTTContext(64, 32, 0, false);
  ASSERT_TRUE(entry);
  this->Split(*entry, kRed, kBlue);
  this->NameRawInput(entry->getTex());
  entry->bind();
  // Set after Split, which leaves its own clear colour behind; the value is read back below to
  // show that the warp restores it.
  glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
  CMakeup& m = *CMakeup::Instance();
  std::vector<float> points = kWarpPoints;
  // Indices 5, 7, 13 and 15 are the y values of points 2, 3, 6 and 7. Lowering them from 32 to 16
  // halves the height of both the destination and the source.
  points[5] = 16;  // the left half's upper half only
  points[7] = 16;
  points[13] = 16;
  points[15] = 16;
  // The empty last list asks the function to make the triangles from the points itself.
  m.MakeupWarpKELO(64, 32, kWarpFirst, kSourceProbe, kWarpSecond, DukValue(), points, 0, {});
  // Row 8 is inside the warped part and takes the left half's red; row 24 is outside it and keeps
  // its blue.
  EXPECT_EQ(this->Pixel(*entry, 48, 8), kRed);
  EXPECT_EQ(this->Pixel(*entry, 48, 24), kBlue);
  EXPECT_EQ(this->Pixel(*this->nine, 48, 24), kBlue);  // the frame drawn into context 9
  EXPECT_EQ(GLRenderTarget::CurRtt, entry.get());
  float clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(clear[2], 0.6f);

  LogCapture log;
  // Eight numbers are four points, two for each side, too few for a triangle.
  m.MakeupWarpKELO(64, 32, kWarpFirst, kSourceProbe, kWarpSecond, DukValue(), {1, 2, 3, 4, 5, 6, 7, 8}, 0, {});
  EXPECT_TRUE(log.Has("2 points; no warp"));
}

// Runs the first-generation pipeline on a grey frame and judges it by the library's timers: SetUp
// stores the data and switches the trace on, Run makes one call, and Timers reads what started.
template <class Base>
class Pipeline : public MakeupPassTest<Base> {
 protected:
  static constexpr int kFrameSize = 256;
  void SetUp() override {
    MakeupPassTest<Base>::SetUp();
    this->Frame(kFrameSize, kFrameSize);
    this->five = this->Target(makeup::kContext5);
    this->nine = this->Target(makeup::kContext9);
    for (auto* t : {this->five.get(), this->nine.get()}) this->Fill(*t, 0.5f, 0.5f, 0.5f);
    // Context 5 is current when the pipeline starts, while the frame target set further down is
    // context 9.
    this->five->bind();
    std::ostringstream origin;
    origin << "({lens: [";
    // Thirteen values for each of the two warp lists, followed by 17 brow points at x = 5, 15, ...
    // 165 and y between 40 and 49.
    for (int i = 0; i < 13; ++i) origin << (i ? "," : "") << 0.05 * (i % 3);
    origin << "], angles: [";
    for (int i = 0; i < 13; ++i) origin << (i ? "," : "") << 0.3 * i;
    origin << "], brow_origin: [";
    for (int i = 0; i < 17; ++i) origin << (i ? "," : "") << 10 * i + 5 << "," << 40 + 3 * (i % 4);
    origin << "]})";
    MeshArgs args;
    args.browWarpData = EvalOnModules(origin.str());
    args.texts[0] = kLayerVertex;
    const char* tints[] = {"0.9", "0.8", "0.7", "0.6"};
    const int fragment[] = {1, 3, 4, 5};
    // The layers get fragment texts that dim red by different factors and read the picture below
    // them. Text 0 is the vertex text, 1, 3, 4 and 5 are the fragments, and 6 to 8 belong to the
    // warp.
    for (int i = 0; i < 4; ++i)
      args.texts[size_t(fragment[i])] =
          std::string("void main(){ gl_FragColor = texture2D(tex, stf) * vec4(") + tints[i] + ", 1.0, 1.0, 1.0); }";
    args.texts[6] = kWarpFirst;
    args.texts[7] = kWarpSecond;
    args.texts[8] = kSourceProbe;
    args.FirstGeneration(*CMakeup::Instance());
    // A plain pointer to a target that the fixture owns; the renderer is one shared object and
    // outlives the test.
    CMakeup::Instance()->m_frameRtt = this->nine.get();
    landmarks = Face(Pose::kFrontal, kFirstGenPoints, kFrameSize, kFrameSize);
    // Cleared after the set-up so that only the pipeline's own timers are counted.
    VKAITEST_ClearTrace();
    VKAITEST_SetTraceEnabled(1);
  }
  void TearDown() override {
    VKAITEST_SetTraceEnabled(0);
    MakeupPassTest<Base>::TearDown();
  }
  // The makeup timers started since the last clear, in order.
  static std::vector<std::string> Timers() {
    std::vector<std::string> names;
    for (int i = 0; i < VKAITEST_TraceCount(); ++i) {
      char name[64], args[128];
      uint64_t thread = 0;
      VKAITEST_TraceGet(i, name, sizeof name, args, sizeof args, &thread);
      // Timer starts are kept only if their text mentions Makeup, which drops the other traced
      // calls.
      if (std::strcmp(name, "VKAI_StackTimeProfileStart") == 0 && std::strstr(args, "Makeup")) names.push_back(args);
    }
    // Reading also empties the trace, so the next call of Timers reports only what ran after this
    // one.
    VKAITEST_ClearTrace();
    return names;
  }
  void Run(bool layers, float browWarp) {
    uniform_native u;
    // A layer is switched by whether its uniform map has entries, so one default-made uniform is
    // enough to turn it on.
    const Uniforms on = {{"u_strength", u}}, off;
    const std::vector<float> lip = {0.4f, 0.6f, 0.4f, 0.7f, 0.6f, 0.7f, 0.6f, 0.6f};
    // "lens" and "angles" name the lists that SetUp put into the brow-warp object.
    CMakeup::Instance()->MakeupPipeline_Native(landmarks, kFrameSize, kFrameSize, layers ? on : off, lip,
                                               layers ? on : off, layers ? on : off, layers ? on : off, browWarp,
                                               "lens", "angles", {});
  }
  std::vector<float> landmarks;
};
TYPED_TEST_SUITE(Pipeline, Contexts);

// A substring test, so "MakeupWarpKELO" also accepts a timer named MakeupWarpKELO_Native.
bool Names(const std::string& timer, const char* name) { return timer.find(name) != std::string::npos; }

TYPED_TEST(Pipeline, LipFaceEyeBrowThenTheWarp) {
  this->Run(true, 1.0f);
  const std::vector<std::string> timers = this->Timers();
  ASSERT_EQ(timers.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Names(timers[i], "MakeupFilterPassKELO_Native")) << timers[i];
  EXPECT_TRUE(Names(timers[4], "MakeupWarpKELO_Native")) << timers[4];
  for (const char* name : {"lip_makeup", "face_makeup", "eye_makeup", "brow_makeup", "warp_makeup"})
    EXPECT_TRUE(g_context.m_vbos.count(name)) << name;
  // Outside the face both targets hold the same picture.
  EXPECT_EQ(this->Pixel(*this->five, 2, 2), this->Pixel(*this->nine, 2, 2));
  EXPECT_TRUE(ColorNear(this->Pixel(*this->five, 2, 2), {128, 128, 128, 255}));
  EXPECT_EQ(GLErrorNow(), 0u);

  // The warp needs a strength above one half: 0.5 leaves the four layers alone, 0.51 below runs
  // the warp by itself.
  this->Run(true, 0.5f);
  EXPECT_EQ(this->Timers().size(), 4u);
  this->Run(false, 0.51f);
  const std::vector<std::string> warp = this->Timers();
  ASSERT_EQ(warp.size(), 1u);
  EXPECT_TRUE(Names(warp[0], "MakeupWarpKELO_Native")) << warp[0];
  this->Run(false, 0.0f);
  EXPECT_TRUE(this->Timers().empty());
}

TYPED_TEST(Pipeline, TheWarpNeedsWholeBrowData) {
  LogCapture log;
  // 86 numbers are 43 pairs, one short of the 44 that the warp asks for. The layers are off, so an
  // empty timer list means that the warp never started.
  CMakeup::Instance()->Data().m_browInterpolate.resize(86);
  this->Run(false, 1.0f);
  EXPECT_TRUE(log.Has("it needs 44 interpolate pairs"));
  EXPECT_TRUE(this->Timers().empty());
}

TYPED_TEST(Pipeline, TheScriptFormBlendsTheBrowsAndWarpsLast) {
  CMakeup& m = *CMakeup::Instance();
  const DukValue on = EvalOnModules("({})");
  // Same four layers and warp as the native form, but uniforms and lip points come as script
  // values; empty objects are enough to switch the layers on here.
  m.MakeupPipeline(this->landmarks, this->kFrameSize, this->kFrameSize, on,
                   EvalOnModules("[0.4, 0.6, 0.4, 0.7, 0.6, 0.7, 0.6, 0.6]"), on, on, on, 1.0f, "lens", "angles",
                   EvalOnModules("[1, 2]"));
  const std::vector<std::string> timers = this->Timers();
  ASSERT_EQ(timers.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Names(timers[i], "MakeupFilterPassKELO")) << timers[i];
  EXPECT_TRUE(Names(timers[4], "MakeupWarpKELO")) << timers[4];
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(Pipeline, EyeMaskReturnsItsTargetAndGivesTheBindingBack) {
  std::ostringstream js;
  js << "[";
  for (size_t i = 0; i < this->landmarks.size(); ++i) js << (i ? "," : "") << this->landmarks[i];
  js << "]";
  // Context 9 is made current so that the checks below can tell whether the mask pass gave back
  // both the GL binding and the library's current target.
  this->nine->bind();
  const unsigned texture = CMakeup::Instance()->DrawEyeMask(
      EvalOnModules(js.str()), 64, 32, "void main(){ gl_FragColor = vec4(1.0); }", kLayerVertex, EvalOnModules("({})"));
  auto mask = g_context.QueryRtt("eye_mask_rtt");
  ASSERT_TRUE(mask);
  EXPECT_EQ(texture, mask->getTex());
  EXPECT_EQ(mask->width, 64);
  EXPECT_EQ(BoundFramebuffer(), int(this->nine->getFBO()));
  EXPECT_EQ(GLRenderTarget::CurRtt, this->nine.get());
  // No landmarks and a width of 0 give texture 0.
  EXPECT_EQ(CMakeup::Instance()->DrawEyeMask(EvalOnModules("[]"), 0, 32, "x", "y", EvalOnModules("({})")), 0u);
}

}  // namespace
}  // namespace kelo::test
