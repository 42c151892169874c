// The second-generation makeup pipeline, its pupil layer and its script form on the 3.3
// compatibility and core contexts, with a generated 239-point face: what each layer's mesh holds
// (read back from its named buffers), what the probe shaders draw, the occlusion copy and mix,
// the brow warp's gates, the write-back, the profiling scopes and the refused inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/frame/frame_flags.h"
#include "core/gl/gl_script_technique.h"
#include "makeup_pass_fixture.h"
#include "makeup_pipeline2_fixture.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "tests/core/log_capture.h"
#include "vivazur_test.h"

namespace kelo::test {
namespace {

using Uniforms = std::map<std::string, uniform_native>;

uniform_native Scalar(float v) {
  uniform_native u;
  u.value = v;
  return u;
}

// The arguments of one pipeline call; every layer off unless a test turns it on.
struct Call {
  // An empty map is what switches a layer off; the names inside matter only to a shader that reads
  // them.
  Uniforms lip, face, eye, brow, occlusion;
  // The switches are floats with an exclusive threshold where the tests probe it: 0.5 for lipNew
  // or browWarp still means off.
  float browWarp = 0, useBrowV2 = 0, useEyeV2 = 0, lipNew = 0, browMaskV = 0, eyeMaskV = 0, faceMaskV = 0;
  float scores[4] = {0.9f, 0.9f, 0.9f, 0.9f};
  // Corners in unit coordinates, going top left, bottom left, bottom right, top right. The lip
  // test derives its expected colours from this 0.16 x 0.10 rectangle.
  std::vector<float> lipQuad = {0.42f, 0.66f, 0.42f, 0.76f, 0.58f, 0.76f, 0.58f, 0.66f};
  std::vector<float> extra = {0.5f, 0.5f, 0.45f, 0.55f, 0.55f, 0.55f};
  // Keys looked up in the brow-warp object, not the lists themselves, so a wrong name stands for a
  // missing list.
  std::string lens = "lens1", angles = "angles1";
};

// Holds a loaded second-generation pipeline with two grey targets. A test changes args or a Call,
// calls Reinit if args changed, runs, and then reads the targets or the named buffers.
template <class Base>
class Pipeline2 : public MakeupPassTest<Base> {
 protected:
  static constexpr int kSize = kFace2Size;
  void SetUp() override {
    MakeupPassTest<Base>::SetUp();
    // The base class has set a 64 x 32 frame; the new size must be in place before the targets are
    // requested, because they take the frame's size.
    this->Frame(kSize, kSize);
    this->five = this->Target(makeup::kContext5);
    this->nine = this->Target(makeup::kContext9);
    // The same grey in both targets marks an untouched pixel, whichever target the pipeline ends
    // on.
    for (auto* t : {this->five.get(), this->nine.get()}) this->Fill(*t, 0.5f, 0.5f, 0.5f);
    // Binding comes after the fills and makes context 5 the current target, the one the pipeline
    // starts from; context 9 is then the one it draws into first.
    this->five->bind();
    CMakeup::Instance()->m_frameRtt = this->nine.get();
    // Evaluating the brow object needs the script heap, which the base SetUp creates, so this
    // cannot move to a constructor.
    args = SecondGenArgs(EvalOnModules(BrowWarpObjectText()));
    args.SecondGeneration(*CMakeup::Instance());
    landmarks = SecondGenFace();
    // No shader of the fixture reads u_on. It is there to make a map non-empty and so turn its
    // layer on.
    on = {{"u_on", Scalar(1)}};
  }
  void TearDown() override {
    // A test that ends early on a failed ASSERT may leave the trace running, and it would then
    // record the next test as well.
    VKAITEST_SetTraceEnabled(0);
    MakeupPassTest<Base>::TearDown();
  }
  // Changes to args have no effect on the pipeline until this hands them over again.
  void Reinit() { args.SecondGeneration(*CMakeup::Instance()); }
  // points replaces the first landmark list alone; the second stays the full face, so a test can
  // shorten one and leave the other valid.
  void Run(const Call& c, const std::vector<float>* points = nullptr) {
    CMakeup::Instance()->MakeupPipeline2_Native(
        points ? *points : landmarks, landmarks, kSize, kSize, kSize, kSize, c.lip, c.lipQuad, c.face, c.eye, c.brow,
        c.browWarp, c.lens, c.angles, {}, c.useBrowV2, c.useEyeV2, c.lipNew, c.browMaskV, c.eyeMaskV, 0,
        c.faceMaskV, {}, false, c.scores[0], c.scores[1], c.scores[2], c.scores[3], c.occlusion, c.extra);
  }
  // The named buffer's first count values, as floats or ints.
  template <class T>
  static std::vector<T> Buffer(const std::unordered_map<std::string, uint32_t>& registry, const std::string& name,
                               size_t count) {
    std::vector<T> out(count);
    auto it = registry.find(name);
    // An unknown name gives an empty vector, so callers check the size before indexing into it.
    if (it == registry.end()) return {};
    // Index buffers are read through GL_ARRAY_BUFFER too: the element array binding belongs to the
    // vertex array object, and using it here would disturb that state. A count beyond the buffer's
    // size raises a GL error and leaves zeros in the result.
    glBindBuffer(GL_ARRAY_BUFFER, it->second);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(T)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
  }
  static std::vector<int> Triangle(const std::vector<int>& indices, size_t first) {
    return {indices[first], indices[first + 1], indices[first + 2]};
  }
  // x and y must stay below 1, since 1.0 would give pixel 256 of 256. The product is cut, not
  // rounded, so a sample can lie up to a pixel before the named place; the colour tolerances allow
  // for this.
  Rgba At(const GLRenderTarget& t, float x, float y) { return this->Pixel(t, int(x * kSize), int(y * kSize)); }
  MeshArgs args;
  std::vector<float> landmarks;
  Uniforms on;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
// Each test below runs once per context type. As the base class depends on the type parameter,
// inherited members have to be reached through this.
TYPED_TEST_SUITE(Pipeline2, Contexts);

constexpr Rgba kGrey = {128, 128, 128, 255};

TYPED_TEST(Pipeline2, EmptyMapsLeaveTheImageAndPublishTheCurrentTarget) {
  // Both values start at 0, so the checks below can pass only if the run itself published them.
  EvalOnModules("Vantelisk.m_texid_raw_input = 0; Vantelisk.m_texid_raw_input_is_rgba = 0;");
  this->Run(Call());
  EXPECT_EQ(GLRenderTarget::CurRtt, this->five.get());
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input"), double(this->five->getTex()));
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input_is_rgba"), 1.0);
  for (float y : {0.1f, 0.5f, 0.7f}) EXPECT_EQ(this->At(*this->five, 0.5f, y), kGrey);
  const CMakeup& m = *CMakeup::Instance();
  // Four corners of the box around the face: 0.14 is 0.5 - 0.36 and 0.87 is 0.45 + 0.42, from the
  // jaw arc. The 44 values are the 22 outline points that later meshes append.
  ASSERT_EQ(m.Data().m_boundQuadPositions.size(), 8u);
  EXPECT_NEAR(m.Data().m_boundQuadPositions[0], 0.14f, 1e-5f);  // the jaw's left end
  EXPECT_NEAR(m.Data().m_boundQuadPositions[3], 0.87f, 1e-5f);  // the chin
  EXPECT_EQ(m.Data().m_boundQuadUv.size(), 44u);
  EXPECT_EQ(GLErrorNow(), 0u);

  // No current target at the end: nothing is published, and the log says so.
  GLRenderTarget::CurRtt = nullptr;
  // 7 is a marker that must survive the run.
  EvalOnModules("Vantelisk.m_texid_raw_input = 7;");
  LogCapture log;
  this->Run(Call());
  EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input"), 7.0);
  EXPECT_TRUE(log.Has("no current target; nothing published"));
}

TYPED_TEST(Pipeline2, CopyPassNeedsAnOcclusionBitAndAnOcclusionMap) {
  const Uniforms occlusion = {{"u_occlusion", Scalar(1)}};
  // The first two rows each lack one of the two conditions. The row that copies has to be last,
  // because its target stays registered and would make a later "not copied" row fail.
  struct Case {
    uint64_t mask;
    bool map, copied;
  } cases[] = {{0, true, false},
               {uint64_t(VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT), false, false},
               {uint64_t(VKAITYPE_FACEPROCESSOR_FACEOCCUSEGMENT), true, true}};
  for (const Case& c : cases) {
    g_context.m_frame_ai_type = c.mask;
    Call call;
    if (c.map) call.occlusion = occlusion;
    LogCapture log;
    this->Run(call);
    EXPECT_EQ(g_context.QueryRtt("fbo_copy_pass") != nullptr, c.copied) << c.mask;
    // No occlusion mask drawn this frame: the mix is skipped, never made from an empty entry.
    EXPECT_EQ(log.Has("no occlusion mask this frame"), c.copied);
    EXPECT_EQ(g_context.QueryRtt("fbo_occu_pass"), nullptr);
    EXPECT_FALSE(g_context.m_vbos.count("back_occu"));
  }
  EXPECT_EQ(this->At(*g_context.QueryRtt("fbo_copy_pass"), 0.5f, 0.5f), kGrey);
}

TYPED_TEST(Pipeline2, MixKeepsTheMakeupWhereTheMaskIsRed) {
  // The mask is made by hand at half the frame size, standing in for the segmentation pass that
  // would fill this entry.
  auto mask = g_context.CheckAndCreateRTT("fbo_occu_pass", kFace2Size / 2, kFace2Size / 2, 0, 0, false, GL_RGBA8);
  this->Fill(*mask, 0, 0, 0);
  mask->bindonly();
  // A clear ignores the viewport but obeys the scissor box, which is why the half is cut out this
  // way. The test must be switched off again or it would clip the pipeline's own draws.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kFace2Size / 4, kFace2Size / 2);  // red 1 on the left half
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Fill left the viewport at the mask's 128 x 128, and bindonly left the mask bound; both are put
  // back before the run.
  glViewport(0, 0, kFace2Size, kFace2Size);
  this->five->bind();
  g_context.m_frame_ai_type = uint64_t(VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT);
  Call call;
  call.face = this->on;
  call.occlusion = {{"u_occlusion", Scalar(1)}};
  this->Run(call);
  EXPECT_TRUE(g_context.m_vbos.count("back_occu"));
  GLRenderTarget& result = *GLRenderTarget::CurRtt;
  // The paint colour (0.9, 0.2, 0.1) in bytes. x = 0.3 lies under the red half of the mask and x =
  // 0.7 under the black half, where the copy made before the makeup comes back.
  EXPECT_TRUE(ColorNear(this->At(result, 0.3f, 0.6f), {230, 51, 26, 255}));  // makeup kept
  EXPECT_EQ(this->At(result, 0.7f, 0.6f), kGrey);                            // the frame before it
  EXPECT_EQ(GLErrorNow(), 0u);

  // The warp takes the occlusion lines before its shader's closing brace; without one, no warp.
  call.brow = this->on;
  call.browWarp = 1;
  // The second tail is a GLSL comment after the brace: the shader stays valid, but its last
  // character is no longer the brace that the insertion looks for.
  for (const char* tail : {"", " // no brace last"}) {
    this->args.texts[8] = std::string("void main(){ vec4 color = texture2D(tex, stf); gl_FragColor = color; }") + tail;
    this->Reinit();
    // Buffer names outlive a run, so the entry is removed to make the count below speak for this
    // run.
    g_context.m_vbos.erase("warp_makeup");
    LogCapture log;
    this->Run(call);
    const bool brace = *tail == 0;
    EXPECT_EQ(log.Has("does not end with a closing brace"), !brace) << tail;
    EXPECT_EQ(g_context.m_vbos.count("warp_makeup") != 0, brace) << tail;
    EXPECT_FALSE(log.Has("error")) << log.text();
  }
}

TYPED_TEST(Pipeline2, LipQuadInterpolatesItsCoordinatesAndItsRingReadsZero) {
  // The probe writes u as red and v as green, which makes the interpolated coordinates readable as
  // a colour.
  this->args.texts[1] = kUvProbe;
  this->Reinit();
  Call call;
  call.lip = this->on;
  call.lipNew = 0.5f;  // not above 0.5: the first lip shader
  this->Run(call);
  EXPECT_TRUE(g_context.m_vbos.count("lip_makeup"));
  EXPECT_FALSE(g_context.m_vbos.count("lip_makeup_new"));
  GLRenderTarget& result = *GLRenderTarget::CurRtt;
  EXPECT_EQ(&result, this->nine.get());
  EXPECT_TRUE(ColorNear(this->At(result, 0.5f, 0.71f), {128, 128, 0, 255}, 8));
  // (0.44 - 0.42) / 0.16 = 0.125 and (0.67 - 0.66) / 0.10 = 0.1, or 32 and 26 in bytes; the quad's
  // centre above gives 0.5 for both.
  EXPECT_TRUE(ColorNear(this->At(result, 0.44f, 0.67f), {32, 26, 0, 255}, 10));
  EXPECT_EQ(this->At(result, 0.3f, 0.5f), (Rgba{0, 0, 0, 255}));  // the ring to the bounding quad
  EXPECT_EQ(this->At(result, 0.03f, 0.03f), kGrey);                // outside the face
}

TYPED_TEST(Pipeline2, FaceMeshDropsTheMouthTrianglesAndClosesWithTheOutlineRing) {
  Call call;
  call.face = this->on;
  this->Run(call);
  const auto& ebos = g_context.m_ebos;
  // 75 indices less 6 leaves 69; the next 6 read back are the first two triangles of the closing
  // ring.
  const size_t kept = this->args.faceEbo.size() - 6;  // two triangles touch 145-148
  const std::vector<int> indices = this->template Buffer<int>(ebos, "face_makeup", kept + 6);
  ASSERT_EQ(indices.size(), kept + 6);
  // The triangles around the dropped ones close up and keep their order. 144,149,150 stays, which
  // pins the dropped range to 145 to 148 exactly.
  EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + 9), (std::vector<int>{0, 1, 2, 144, 149, 150, 3, 4, 5}));
  // n = 145 face points + 14 midpoints + 3 extra + 22 outline points.
  EXPECT_EQ(this->Triangle(indices, kept), (std::vector<int>{162, 0, 163}));
  // Together the two triangles fill one step of the ring, between outline points 162 and 163 and
  // jaw points 0 and 1.
  EXPECT_EQ(this->Triangle(indices, kept + 3), (std::vector<int>{163, 0, 1}));
  // The template is this face: its points come out where they were given (k is 0 here, so
  // points 140-142 are untouched).
  const std::vector<float> v = this->template Buffer<float>(g_context.m_vbos, "face_makeup", 2 * 184);
  for (int p = 140; p <= 142; ++p) {
    // Mesh point 140 is compared with template entry 77, that is 75 + 140 - 138.
    EXPECT_NEAR(v[size_t(2 * p)], this->args.faceUv[size_t(2 * (75 + p - 138))], 1e-4f) << p;
    EXPECT_NEAR(v[size_t(2 * p + 1)], this->args.faceUv[size_t(2 * (75 + p - 138) + 1)], 1e-4f) << p;
  }
  // Face point 138 is the midpoint of face point 14 and template point 1.
  EXPECT_NEAR(v[2 * 138], (v[2 * 14] + v[2 * 139]) / 2, 1e-5f);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(Pipeline2, EyeAndBrowMeshesCarrySideMarksAndTheBridge) {
  Call call;
  call.eye = this->on;
  call.brow = this->on;
  call.useEyeV2 = 1;
  this->Run(call);
  // The mesh's own 12 indices come first, then 32 triangles (96 indices) joining the eyes to each
  // other and to the outline.
  const std::vector<int> eye = this->template Buffer<int>(g_context.m_ebos, "eye_makeup_new", 12 + 96);
  ASSERT_EQ(eye.size(), 108u);
  EXPECT_EQ(this->Triangle(eye, 12), (std::vector<int>{92, 90, 93}));
  EXPECT_EQ(this->Triangle(eye, 105), (std::vector<int>{88, 85, 84}));
  // 114 points of three values: 2 x 42 for the eyes, 8 for the bridge and 22 for the outline. The
  // third value marks the side, -1 or 1, and is 0 on the outline, so the marks below sit on both
  // ends of each range.
  const std::vector<float> v = this->template Buffer<float>(g_context.m_vbos, "eye_makeup_new", 3 * 114);
  struct Mark {
    int vertex;
    float mark;
  } marks[] = {{0, -1}, {41, -1}, {42, 1}, {83, 1}, {84, -1}, {87, -1}, {88, 1}, {91, 1}, {92, 0}, {113, 0}};
  for (const Mark& m : marks) EXPECT_EQ(v[size_t(3 * m.vertex + 2)], m.mark) << m.vertex;
  // Two brows of 9 indices, then the band's first triangle. The outline starts at 42 here, against
  // 92 in the eye mesh.
  const std::vector<int> brow = this->template Buffer<int>(g_context.m_ebos, "brow_makeup_new", 18 + 3);
  ASSERT_EQ(brow.size(), 21u);
  EXPECT_EQ(this->Triangle(brow, 18), (std::vector<int>{42, 40, 43}));
  for (const char* name : {"eye_makeup_down_new", "eye_makeup_up_new"}) EXPECT_TRUE(g_context.m_vbos.count(name));

  // Without the second-generation vertex shader: two values a position and the plain names.
  this->args.texts[9].clear();
  this->Reinit();
  this->Run(call);
  for (const char* name : {"eye_makeup", "eye_makeup_down", "eye_makeup_up", "brow_makeup"})
    EXPECT_TRUE(g_context.m_vbos.count(name)) << name;
  const std::vector<float> plain = this->template Buffer<float>(g_context.m_vbos, "eye_makeup", 2 * 114);
  EXPECT_NEAR(plain[2 * 92], CMakeup::Instance()->Data().m_boundQuadUv[0], 1e-6f);  // the outline follows 92 points
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(Pipeline2, EyeShadowSeesTheShadowStrengthsAndTheLashesTheLashStrength) {
  // Each strength is written to its own colour channel, so one pixel shows which strengths a pass
  // was given.
  this->args.texts[10] =
      "void main(){ vec4 s = texture2D(tex, stf); gl_FragColor = (uv.x + uv.y > 0.0) ? "
      "vec4(makeup_intensity1, makeup_intensity2, makeup_intensity3, 1.0) : s; }";
  this->Reinit();
  Call call;
  call.eye = {{"makeup_intensity1", Scalar(0.2f)}, {"makeup_intensity2", Scalar(0.4f)},
              {"makeup_intensity3", Scalar(0.6f)}};
  call.useEyeV2 = 1;
  this->Run(call);
  GLRenderTarget& result = *GLRenderTarget::CurRtt;
  // The lashes are drawn over the shadow and see only the third strength: 0.6 x 255 = 153, the
  // others 0. Where no lash covers the shadow, 0.2 and 0.4 give 51 and 102 and the third is 0.
  EXPECT_TRUE(ColorNear(this->At(result, 0.35f, 0.42f), {0, 0, 153, 255})) << "eye opening, a lash triangle";
  EXPECT_TRUE(ColorNear(this->At(result, 0.35f, 0.35f), {51, 102, 0, 255})) << "above the lashes";
  EXPECT_EQ(this->At(result, 0.03f, 0.03f), kGrey);
}

TYPED_TEST(Pipeline2, BrowWarpNeedsItsListsAndPublishesEitherWay) {
  Call call;
  call.brow = this->on;
  call.browWarp = 1;
  // A run that does warp comes first; without it the missing buffers below would prove nothing.
  this->Run(call);
  EXPECT_TRUE(g_context.m_vbos.count("warp_makeup"));
  g_context.m_vbos.erase("warp_makeup");

  // At 0.5 the warp is off and must not complain; above it, an empty or unknown list name is
  // logged. In all three cases the result must still be published, hence the reset to 0 before
  // each run.
  struct Case {
    float warp;
    const char* lens;
    bool warps;
  } cases[] = {{0.5f, "lens1", false}, {1, "", false}, {1, "no_such", false}};
  for (const Case& c : cases) {
    call.browWarp = c.warp;
    call.lens = c.lens;
    EvalOnModules("Vantelisk.m_texid_raw_input = 0;");
    LogCapture log;
    this->Run(call);
    EXPECT_EQ(g_context.m_vbos.count("warp_makeup") != 0, c.warps) << c.lens;
    EXPECT_EQ(log.Has("fewer than 13 values"), c.warp > 0.5f) << c.lens;
    EXPECT_EQ(NumberOf("Vantelisk.m_texid_raw_input"), double(GLRenderTarget::CurRtt->getTex()));
  }
}

TYPED_TEST(Pipeline2, OutsideTheFaceBothMakeupTargetsHoldTheSamePicture) {
  Call call;
  call.lip = call.face = call.eye = call.brow = this->on;
  call.browWarp = 1;
  call.useEyeV2 = call.useBrowV2 = 1;
  this->Run(call);
  // Six points beyond the face, which spans about 0.14 to 0.86 in x and 0.11 to 0.87 in y. Both
  // targets are checked because each pass draws from one into the other, and a pass that skipped
  // the surroundings would leave them different.
  for (float x : {0.02f, 0.5f, 0.97f})
    for (float y : {0.02f, 0.97f}) {
      EXPECT_EQ(this->At(*this->five, x, y), kGrey) << x << "," << y;
      EXPECT_EQ(this->At(*this->nine, x, y), kGrey) << x << "," << y;
    }
  EXPECT_EQ(GLErrorNow(), 0u);
}

// The makeup scopes of the trace since the last clear: name to (starts, stops).
std::map<std::string, std::pair<int, int>> Scopes() {
  std::map<std::string, std::pair<int, int>> scopes;
  for (int i = 0; i < VKAITEST_TraceCount(); ++i) {
    char name[64], args[128];
    uint64_t thread = 0;
    // The scope's name is in the recorded arguments, not in the call name, so args is the map key.
    VKAITEST_TraceGet(i, name, sizeof name, args, sizeof args, &thread);
    const bool start = std::strcmp(name, "VKAI_StackTimeProfileStart") == 0;
    if (start || std::strcmp(name, "VKAI_StackTimeProfileStop") == 0) (start ? scopes[args].first : scopes[args].second)++;
  }
  // Clearing here lets the next count start from nothing, so a second call without a new run
  // returns an empty map.
  VKAITEST_ClearTrace();
  return scopes;
}

// Decides on the first key containing needle, and gives false when there is none. Needles such as
// "eye" are passed with their quotes, so that they do not match "eye_brow".
bool Opened(const std::map<std::string, std::pair<int, int>>& scopes, const std::string& needle) {
  for (const auto& [name, count] : scopes)
    if (name.find(needle) != std::string::npos) return count.first == 1 && count.second == 1;
  return false;
}

TYPED_TEST(Pipeline2, EveryScopeOpensAndClosesOnceAlsoWhenAShaderFails) {
  Call call;
  call.lip = call.face = call.eye = call.brow = this->on;
  call.browWarp = 1;
  for (bool failing : {false, true}) {
    if (failing) {
      // With text 10 empty the eye layer cannot build its shader; its scope must still be closed
      // on that way out.
      this->args.texts[10].clear();  // no second-generation eye shader
      this->Reinit();
    }
    VKAITEST_ClearTrace();
    VKAITEST_SetTraceEnabled(1);
    this->Run(call);
    // Tracing stops before the entries are read, so the reading adds none of its own.
    VKAITEST_SetTraceEnabled(0);
    const auto scopes = Scopes();
    for (const char* name : {"MakeupPipeline2_Native", "\"lip\"", "\"face\"", "\"eye\"", "\"eye_brow\"", "brow_warp"})
      EXPECT_TRUE(Opened(scopes, name)) << name << (failing ? " with a failing shader" : "");
    // Covers scopes not named in the list above as well: whatever was opened has to be closed.
    for (const auto& [name, count] : scopes) EXPECT_EQ(count.first, count.second) << name;
  }
}

TYPED_TEST(Pipeline2, PupilBandJoinsBothEyesToTheOutline) {
  CMakeup& m = *CMakeup::Instance();
  const std::string paint = PaintWhereUv("vec4(0.1, 0.8, 0.2, 1.0)");
  // One version value on each side of the switch; both must build the same mesh of 12 + 96
  // indices.
  for (float version : {0.9f, 0.5f}) {
    EXPECT_EQ(m.DrawEyePupil(this->landmarks, kFace2Size, kFace2Size, paint, kVertex2, this->on, version), 1);
    const std::vector<int> i = this->template Buffer<int>(g_context.m_ebos, "g_eyepupil_ebo", 12 + 96);
    ASSERT_EQ(i.size(), 108u);
    EXPECT_EQ(this->Triangle(i, 12), (std::vector<int>{92, 90, 93}));
    EXPECT_EQ(this->Triangle(i, 105), (std::vector<int>{88, 85, 84}));
  }
  // Two draws: from context 5 into the working target, then back into context 5.
  EXPECT_EQ(GLRenderTarget::CurRtt, this->five.get());
  // (0.1, 0.8, 0.2) in bytes. Finding it in both targets shows that the second draw carried the
  // first one's picture back.
  EXPECT_TRUE(ColorNear(this->At(*this->nine, 0.35f, 0.42f), {26, 204, 51, 255}));
  EXPECT_TRUE(ColorNear(this->At(*this->five, 0.35f, 0.42f), {26, 204, 51, 255}));
  EXPECT_EQ(this->At(*this->five, 0.03f, 0.03f), kGrey);
  // A later, larger eye mesh grows the buffers; no draw reads past what was uploaded.
  for (int t = 0; t < 60; ++t) this->args.eyeEbo.insert(this->args.eyeEbo.end(), {0, 1, 2});
  this->Reinit();
  m.DrawEyePupil(this->landmarks, kFace2Size, kFace2Size, paint, kVertex2, this->on, 0.9f);
  GLint bytes = 0;
  glBindBuffer(GL_ARRAY_BUFFER, g_context.m_ebos.at("g_eyepupil_ebo"));
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_GE(bytes, GLint((12 + 180 + 96) * sizeof(int)));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(Pipeline2, ScriptFormLaysEveryLayerIntoTheWorkingTarget) {
  CMakeup& m = *CMakeup::Instance();
  // The script form gets its source through this published texture id, so context 9 has to be
  // named here first.
  EvalOnModules("Vantelisk.m_texid_raw_input = " + std::to_string(this->nine->getTex()) + ";");
  // none is an undefined value and turns a layer off as an empty map does in the native form; an
  // object with one entry turns it on.
  const DukValue none, uniforms = EvalOnModules("({u_on: 1})");
  const DukValue quad = EvalOnModules("[0.42, 0.66, 0.42, 0.76, 0.58, 0.76, 0.58, 0.66]");
  VKAITEST_ClearTrace();
  VKAITEST_SetTraceEnabled(1);
  m.MakeupPipeline2(this->landmarks, kFace2Size, kFace2Size, none, quad, none, none, none, 0.5f, "lens1", "angles1",
                    none, {});
  VKAITEST_SetTraceEnabled(0);
  const auto scopes = Scopes();
  // With no layer on and the warp at its threshold, no layer scope may open.
  EXPECT_EQ(scopes.size(), 1u);  // only its own scope
  EXPECT_TRUE(Opened(scopes, "MakeupPipeline2"));
  EXPECT_EQ(this->At(*this->nine, 0.5f, 0.6f), kGrey);

  m.MakeupPipeline2(this->landmarks, kFace2Size, kFace2Size, uniforms, quad, uniforms, uniforms, uniforms, 1.0f,
                    "lens1", "angles1", none, Call().extra);
  EXPECT_EQ(GLRenderTarget::CurRtt, this->nine.get());
  for (const char* name : {"makeupwarpkelo2", "copy_makeup_tex"}) {
    bool found = false;
    // Technique keys are searched for the name as a part, since they need not consist of the name
    // alone.
    for (const auto& [key, technique] : g_context.m_techniques) found |= key.find(name) != std::string::npos;
    EXPECT_TRUE(found) << name;
  }
  EXPECT_TRUE(ColorNear(this->At(*this->nine, 0.5f, 0.71f), {230, 51, 26, 255}));  // the lip
  EXPECT_EQ(GLErrorNow(), 0u);
}

TYPED_TEST(Pipeline2, ScriptFunctionConvertsItsArguments) {
  // Numbers are cut towards zero (2.9 to 2, -3.7 to -3), booleans become 1 and 0, and a string or
  // a missing argument counts as 0 or as an empty list. The logged text shows the converted
  // values, and the refused call returns 0.
  struct Case {
    const char* call;
    const char* logged;
  } cases[] = {{"Vantelisk.MakeupPipeline2([], 2.9, -3.7)", "0 landmark values in 2x-3"},
               {"Vantelisk.MakeupPipeline2([1, 2], true, false)", "2 landmark values in 1x0"},
               {"Vantelisk.MakeupPipeline2('x', 'w')", "0 landmark values in 0x0"}};
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(NumberOf(c.call), 0.0) << c.call;
    EXPECT_TRUE(log.Has(c.logged)) << c.call;
  }
}

TYPED_TEST(Pipeline2, BadInputIsRefusedWithoutReadingPastIt) {
  CMakeup& m = *CMakeup::Instance();
  // A digest of the loaded state, compared after each refused load to show that nothing was taken
  // over in part.
  const std::string before = Fingerprint(m);
  LogCapture log;
  {
    // 239 points need 478 values; one fewer leaves the last point without its y.
    std::vector<float> short_points(this->landmarks.begin(), this->landmarks.end() - 1);  // 477 values
    Call call;
    call.lip = call.face = call.eye = call.brow = this->on;
    this->Run(call, &short_points);
    EXPECT_TRUE(log.Has("477 landmark values"));
    EXPECT_FALSE(g_context.m_vbos.count("lip_makeup"));
  }
  // One fault per row: 239 is one past the last landmark, 37 points are fewer than one eye's 42,
  // and 2147483647 is the largest int, where adding 1 in a range check would overflow.
  struct Refused {
    const char* what;
    void (*change)(MeshArgs&);
  } refused[] = {
      {"flip table entry", [](MeshArgs& a) { a.landmarkIndexMap[5] = 239; }},
      {"second eye coordinates", [](MeshArgs& a) { a.eyeUv2.resize(2 * 37); }},
      {"brow triangle index 2147483647", [](MeshArgs& a) { a.browEbo[0] = 2147483647; }},
  };
  for (const Refused& r : refused) {
    // Working on a copy keeps this->args valid, so each row carries its own fault and no earlier
    // one.
    MeshArgs changed = this->args;
    r.change(changed);
    changed.SecondGeneration(m);
    EXPECT_EQ(Fingerprint(m), before) << r.what;
    EXPECT_TRUE(log.Has(r.what)) << r.what;
  }
  // A flip table too short for the face's landmark numbers: the call draws nothing.
  MeshArgs flipped = this->args;
  flipped.useLandmarkIndexMap = 1;
  // 20 entries cannot answer for anchors 24 and 37. The load accepts the short table, so the
  // refusal has to come from the drawing call.
  flipped.landmarkIndexMap.resize(20);
  flipped.SecondGeneration(m);
  Call call;
  call.face = this->on;
  this->Run(call);
  EXPECT_TRUE(log.Has("the face anchor landmarks are missing"));
  EXPECT_FALSE(g_context.m_vbos.count("face_makeup"));
  // An empty length list: no warp, and nothing read from it.
  this->Reinit();
  // The unflipped table is loaded again by now, so this run gets past the anchors and stops at the
  // warp's lists. The log spans the whole test, but no earlier call asked for a warp, so the
  // message can only come from here.
  call.brow = this->on;
  call.browWarp = 1;
  call.lens = "empty";
  this->Run(call);
  EXPECT_TRUE(log.Has("fewer than 13 values"));
  EXPECT_FALSE(g_context.m_vbos.count("warp_makeup"));
}

}  // namespace
}  // namespace kelo::test
