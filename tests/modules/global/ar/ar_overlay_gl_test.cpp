// The AR overlay functions over a stand-in face whose AR mesh is a square facing the camera:
// only the projected square is coloured, the technique keys and what their parts change, grey
// normal shading and the lit copy, and lists or matrices that do not fit the mesh.
#include <cmath>
#include <set>

#include "core/api/kelo_cxx_api.h"
#include "core/mesh/ar_mesh.h"
#include "tests/modules/global/passes/face_stage_fixture.h"
#include "modules/global/ar/ar_mesh_renderer.h"

namespace kelo::test {
namespace {

const Rgba kBackground{10, 20, 30, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};
constexpr char kDefaultKeyTail[] = "vec4 shader_main(vec4 C){return C;}";

class AROverlay : public FaceStageTest {
 protected:
  void SetUp() override {
    FaceStageTest::SetUp();
    TrackSquare(60.f);
    texture = TexelTexture(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    EvalOnModules("var TEX = " + std::to_string(texture) + ";");
    Clear();
  }
  // A face of a model whose field of view is fov, with a square AR mesh half the frame's height
  // across at 1000 units by that field of view: the square covers x 6..9 and y 2..5 of the
  // 16 x 8 frame when the projection uses the same field of view.
  void TrackSquare(float fov) {
    const float s = 0.5f * 1000.f * std::tan(fov * 3.14159265f / 360.f);
    const nlohmann::json dde = {{"vertices", 4},
                                {"triangles", {0, 1, 2, 0, 2, 3}},
                                {"texcoords", {0, 0, 1, 0, 1, 1, 0, 1}}};
    TrackFaces(1, {{"armesh", {-s, -s, 0, s, -s, 0, s, s, 0, -s, s, 0}}}, dde, fov);
    ScriptSetValue(VanteliskObject(), "m_face_param", faces[0]);
  }
  void TearDown() override {
    glDeleteTextures(1, &texture);
    EvalOnModules("TEX = undefined;");
    FaceStageTest::TearDown();
  }

  // "g_rtt_context" bound and current, filled with the background, depth at 1.
  static void Clear() {
    g_context.m_rtts.at("g_rtt_context")->bind();
    glViewport(0, 0, kW, kH);
    glDepthMask(GL_TRUE);
    glClearColor(10 / 255.f, 20 / 255.f, 30 / 255.f, 1.f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  static bool OnlyTheSquareChanged() {
    const std::vector<uint8_t> px = Pixels("g_rtt_context");
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool inside = x >= 6 && x < 10 && y >= 2 && y < 6;
        const uint8_t* p = &px[size_t(y * kW + x) * 4];
        const bool background = Rgba{p[0], p[1], p[2], p[3]} == kBackground;
        if (inside == background) {
          ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " not drawn" : " drawn");
          return false;
        }
      }
    return true;
  }
  static Rgba At(int x, int y) {
    const std::vector<uint8_t> px = Pixels("g_rtt_context");
    const uint8_t* p = &px[size_t(y * kW + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static bool HasTechnique(const std::string& key) { return g_context.m_techniques.count(key) == 1; }

  GLuint texture = 0;
};

TEST_F(AROverlay, RenderARColoursOnlyTheProjectedMesh) {
  // A null face is the face being processed.
  EXPECT_EQ(RunOnModules("return Vantelisk.RenderAR(TEX, '', {}, null, 0, 0, 0);"), "1");
  EXPECT_TRUE(OnlyTheSquareChanged());
  EXPECT_EQ(std::set<Rgba>({At(6, 3), At(9, 3)}), std::set<Rgba>({kRed, kGreen})) << "both texels across the square";
  EXPECT_TRUE(HasTechnique(std::string("m_ar_overlay_tech_rgba_") + kDefaultKeyTail));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GLErrorNow(), 0u);
}

// The projection follows the face model's field of view: at 40 degrees the square sized for 40
// degrees covers exactly its pixels (sized for 60 it would cover about 1.6 times the width).
TEST_F(AROverlay, ProjectionUsesTheTrackedFieldOfView) {
  TrackSquare(40.f);
  EXPECT_FLOAT_EQ(g_context.GetTrackingFOV(), 40.f);
  Clear();
  EXPECT_EQ(RunOnModules("return Vantelisk.RenderAR(TEX, '', {}, null, 0, 0, 0);"), "1");
  EXPECT_TRUE(OnlyTheSquareChanged());
}

// The host's projection of the same mesh through the tracking camera's focal length: the square
// is centred, its corners a focal-length ratio from the middle, all at one depth.
TEST_F(AROverlay, MeshIn2DIsTheCentredSquareAndEmptyWithoutAFace) {
  const std::vector<float> p = GetARMesh2D();
  ASSERT_EQ(p.size(), 12u);
  const double s = 0.5 * 1000.0 * std::tan(60.0 * 3.14159265 / 360.0), f = g_context.GetFocalLength();
  const double a = f * s / (kW * 1000.0), b = f * s / (kH * 1000.0);
  std::set<long> xs, ys;
  for (size_t v = 0; v < 4; ++v) {
    xs.insert(std::lround(std::fabs(p[v * 3] - 0.5) * 1e4));
    ys.insert(std::lround(std::fabs(p[v * 3 + 1] - 0.5) * 1e4));
    EXPECT_FLOAT_EQ(p[v * 3 + 2], p[2]);
  }
  EXPECT_EQ(xs, std::set<long>{std::lround(a * 1e4)});
  EXPECT_EQ(ys, std::set<long>{std::lround(b * 1e4)});
  EXPECT_FLOAT_EQ(p[0] + p[3] + p[6] + p[9], 2.0f);  // centred
  ScriptSetValue(VanteliskObject(), "m_face_param", DukValue());
  EXPECT_TRUE(GetARMesh2D().empty());
}

TEST_F(AROverlay, FormatAndMirrorKeysSelectTheirVariants) {
  ASSERT_EQ(RunOnModules("return Vantelisk.RenderAR(TEX, '', {}, null, 0, 0, 0);"), "1");
  const Rgba left = At(6, 3), right = At(9, 3);
  const auto swapRB = [](Rgba c) { return Rgba{c[2], c[1], c[0], c[3]}; };
  const struct {
    int code, mirror;
    const char* prefix;
    Rgba left, right;
  } cases[] = {
      {4, 0, "m_ar_overlay_tech_bgra_", swapRB(left), swapRB(right)},
      {1, 0, "m_ar_overlay_tech_bgra_", swapRB(left), swapRB(right)},
      {2, 0, "m_ar_overlay_tech_rgba_", left, right},
      {0, 0x1000, "m_ar_overlay_tech_rgba_flipx_", right, left},
      {4, 0x1000, "m_ar_overlay_tech_bgra_flipx_", swapRB(right), swapRB(left)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + std::to_string(c.code));
    SetGlobal("m_is_bgra", c.code);
    g_context.m_mirror_flags = c.mirror;
    Clear();
    ASSERT_EQ(RunOnModules("return Vantelisk.RenderAR(TEX, '', {}, null, 0, 0, 0);"), "1");
    EXPECT_TRUE(HasTechnique(c.prefix + std::string(kDefaultKeyTail)));
    EXPECT_EQ(At(6, 3), c.left);
    EXPECT_EQ(At(9, 3), c.right);
  }
  // An explicit default snippet is the same technique as the empty one.
  const size_t techniques = g_context.m_techniques.size();
  RunOnModules(std::string("return Vantelisk.RenderAR(TEX, '") + kDefaultKeyTail + "', {}, null, 0, 0, 0);");
  EXPECT_EQ(g_context.m_techniques.size(), techniques);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(AROverlay, NormalsShadeGreyAndTheLitFormDrawsOverACopy) {
  ASSERT_EQ(RunOnModules("return Vantelisk.RenderAR(TEX, '', {}, null, 1, 0, 0);"), "1");
  EXPECT_TRUE(OnlyTheSquareChanged());
  EXPECT_TRUE(ColorNear(At(7, 4), {229, 229, 229, 255}));  // facing the viewer: 0.05 + 0.85
  EXPECT_TRUE(HasTechnique(std::string("m_ar_overlay_tech_rgba_arnml_") + kDefaultKeyTail));

  Clear();
  GLRenderTarget* frame = g_context.m_rtts.at("g_rtt_context").get();
  glViewport(1, 1, 5, 5);
  ASSERT_EQ(RunOnModules("return Vantelisk.RenderARWithLight('', '', {}, 'ignored', 0);"), "1");
  EXPECT_EQ(BoundFramebuffer(), GLint(frame->getFBO()));
  EXPECT_EQ(CurrentViewport(), (std::array<GLint, 4>{1, 1, 5, 5}));
  EXPECT_EQ(GLRenderTarget::CurRtt, frame);
  EXPECT_TRUE(OnlyTheSquareChanged());
  EXPECT_TRUE(ColorNear(At(7, 4), {229, 229, 229, 255}));
  GLRenderTarget* lit = g_context.m_rtts.at("g_rtt_context_dl").get();
  EXPECT_EQ((std::array<int, 2>{lit->width, lit->height}), (std::array<int, 2>{kW, kH}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(AROverlay, ListsAndMatricesThatDoNotFitTheMeshAreRefused) {
  const std::vector<float> view = mat_s::Identity(), proj = mat_s::Identity();
  const std::vector<float> square = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
  const std::vector<float> shortList(square.begin(), square.end() - 1);
  const struct {
    const char* name;
    std::vector<float> vertices, normals, view, proj;
    const char* log;
  } cases[] = {
      {"short vertices", shortList, {}, view, proj, "11 vertex"},
      {"short normals", square, shortList, view, proj, "11 normal"},
      {"short view", square, {}, std::vector<float>(15, 1.f), proj, "view of 15"},
      {"long projection", square, {}, view, std::vector<float>(17, 1.f), "projection of 17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogTap log;
    RealRenderAR(texture, "", DukValue(), 0, c.vertices, c.normals, c.view, c.proj, 1, 0, false);
    RealRenderARWithLight("", "", DukValue(), 0, c.vertices, c.normals, c.view, c.proj, 0, false);
    EXPECT_FALSE(ImageRealRenderAR(texture, "", {}, 0, c.vertices, c.normals, c.view, c.proj, 0, 0, "ar_image", kW, kH,
                                   false, true));
    EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
    EXPECT_EQ(At(7, 4), kBackground);
  }
  // The same square with lists that fit draws, identity matrices putting it in the middle (the
  // image form left its own target bound).
  Clear();
  RealRenderAR(texture, "", DukValue(), 0, square, {}, view, proj, 0, 1, false);
  EXPECT_NE(At(7, 4), kBackground);
  EXPECT_EQ(GLErrorNow(), 0u);
}

// A technique is found again only for the texts it was built from: the two layouts of one snippet,
// and one fragment text with the library's vertex text or a script's, each draw their own.
TEST_F(AROverlay, EachDrawFindsTheTechniqueOfItsOwnTexts) {
  const char* const offscreen =
      "void main(){gl_Position=vec4(2.0,2.0,0.0,1.0);st_frag=vec2(0.0);N_frag=vec3(0.0,0.0,1.0);}";
  ASSERT_EQ(RunOnModules("return Vantelisk.RenderAR(TEX, '', {}, null, 0, 0, 0);"), "1");
  const size_t techniques = g_context.m_techniques.size();
  ASSERT_EQ(RunOnModules("return Vantelisk.RenderARV2(TEX, '', {}, null, 0, 0, 0);"), "1");
  EXPECT_EQ(g_context.m_techniques.size(), techniques + 1) << "the second layout drew with the first's technique";

  Clear();
  ASSERT_EQ(RunOnModules("return Vantelisk.RenderARWithLight('', '', {}, 'ignored', 0);"), "1");
  EXPECT_NE(At(7, 4), kBackground);
  Clear();
  ASSERT_EQ(RunOnModules(std::string("return Vantelisk.RenderARWithLight('") + offscreen + "', '', {}, 'ignored', 0);"),
            "1");
  EXPECT_EQ(At(7, 4), kBackground) << "a script's vertex text drew with the library's";
  Clear();
  ASSERT_EQ(RunOnModules("return Vantelisk.RenderARWithLight('', '', {}, 'ignored', 0);"), "1");
  EXPECT_NE(At(7, 4), kBackground);
  EXPECT_EQ(GLErrorNow(), 0u);
}

TEST_F(AROverlay, FacesWithoutAMeshAndThePlaceholder) {
  EXPECT_EQ(RunOnModules("return Vantelisk.RenderARV3(TEX, 'x', {}, null, 1, 1, 1);"), "1");
  EXPECT_EQ(RunOnModules("return Vantelisk.RenderAR(TEX, '', {}, {}, 0, 0, 0);"), "1");
  EvalOnModules("Vantelisk.m_face_param = undefined;");
  EXPECT_EQ(ErrorKindOf("Vantelisk.RenderAR(TEX, '', {}, undefined, 0, 0, 0);"), "TypeError");
  EXPECT_EQ(ErrorKindOf("Vantelisk.RenderARWithLight('', '', {}, 0, 0);"), "TypeError");
  EXPECT_EQ(At(7, 4), kBackground);
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
