// Billboards drawn by scripts on the EGL context: corner and texture-coordinate order, blending
// defaults, techniques per board and colour order, screen-space boards, the projection of the
// second form, and script arrays checked before anything is uploaded or drawn.
#include <cmath>
#include <memory>
#include <string>

#include "core/gl/gl_buffer.h"
#include "core/mesh/ar_mesh.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "render_pass_fixture.h"
#include "script/dukglue/types.h"

namespace kelo::test {
namespace {

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// Gives each test a four-colour texture, a two-vertex AR mesh and a 4 x 4 target cleared to
// transparent black, so an undrawn pixel reads 0, 0, 0, 0. Scripts reach them through the globals
// TEX, FULL and FACE.
class Billboard : public RenderPassFixture<GLTest> {
 protected:
  void SetUp() override {
    RenderPassFixture<GLTest>::SetUp();
    // Texel row 0 (v < 0.5): red, green; row 1: blue, white.
    quadrants = TexelTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    // FULL spans clip space from -1 to 1, starting at the bottom-left corner and running
    // anticlockwise, with uv i belonging to corner i. Drawn in screen space it covers the whole
    // target.
    EvalOnModules("var TEX = " + std::to_string(quadrants) +
                  ";"
                  "var FULL = {v: [-1,-1,0, 1,-1,0, 1,1,0, -1,1,0], vt: [0,0, 1,0, 1,1, 0,1]};"
                  "var FACE = {};");
    mesh = std::make_shared<JSARMesh>(0);
    // Two vertices make base_vertex 0 and 1 valid and 2 the first index out of range.
    mesh->m_vertices = {0.f, 0.f, 0.f, 0.25f, 0.5f, 0.f};
    mesh->m_transform = mat_s::Identity();
    duk_context* ctx = ModulesHeap().get();
    duk_get_global_string(ctx, "FACE");
    script_args::PutShared(ctx, -1, "ar_mesh", mesh);
    duk_pop(ctx);
    fb = std::make_unique<TestFramebuffer>(4, 4);
    fb->Bind();
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    fb.reset();
    glDeleteTextures(1, &quadrants);
    // Clearing the globals drops the script's references to the board data before the fixture's
    // own mesh pointer is released.
    EvalOnModules("TEX = FULL = FACE = undefined;");
    mesh.reset();
    RenderPassFixture<GLTest>::TearDown();
  }

  // The four corner pixels: bottom-left, bottom-right, top-right, top-left.
  std::array<Rgba, 4> Corners() { return {ReadPixel(0, 0), ReadPixel(3, 0), ReadPixel(3, 3), ReadPixel(0, 3)}; }

  GLuint quadrants = 0;
  std::shared_ptr<JSARMesh> mesh;
  std::unique_ptr<TestFramebuffer> fb;
};

// Corner 0 has uv (0, 0) and is sampled at (0, 1), the left texel of row 1, so the bottom-left
// pixel is blue. The sixth argument, true or 1, makes the corners clip coordinates.
TEST_F(Billboard, CornerAndTextureOrderWithTheVFlippedWhenSampled) {
  EXPECT_EQ(RunOnModules("return Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:-1}, FULL,"
                         " undefined, undefined, true, FACE);"),
            "1");
  // Corner i carries uv i, sampled at (u, 1 - v).
  EXPECT_EQ(Corners(), (std::array<Rgba, 4>{kBlue, kWhite, kGreen, kRed}));
  // The horizontal mirror bit negates every x after the anchor: the quad swaps left and right.
  g_context.m_mirror_flags = 0x1000;
  // No clear is needed between the two draws: the quad covers the target and its texels are
  // opaque, so the first picture is fully replaced.
  RunOnModules("Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:-1}, FULL, undefined,"
               " undefined, 1, FACE);");
  EXPECT_EQ(Corners(), (std::array<Rgba, 4>{kWhite, kBlue, kRed, kGreen}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

// An alpha factor that is not given follows its colour factor: blendfunc_src:1 alone also sets the
// source alpha to 1. Null and undefined count as not given.
TEST_F(Billboard, BlendingDefaultsAndStatesLeftForTheScript) {
  const struct {
    const char* props;
    GLint src, dst, srcAlpha, dstAlpha;
    bool depth;
  } cases[] = {
      {"", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false},
      {"blendfunc_src:1,", 1, GL_ONE_MINUS_SRC_ALPHA, 1, GL_ONE_MINUS_SRC_ALPHA, false},
      {"blendfunc_src:1, blendfunc_tar:0, blendfunc_src_alpha:0, blendfunc_tar_alpha:1, enable_depth_test:1,", 1, 0,
       0, 1, true},
      {"blendfunc_src:null, blendfunc_tar:undefined,", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
       GL_ONE_MINUS_SRC_ALPHA, false},
  };
  for (const auto& c : cases) {
    // Culling is switched on before each draw so that finding it off afterwards proves that the
    // draw turned it off.
    glEnable(GL_CULL_FACE);
    ASSERT_EQ(RunOnModules(std::string("return Vantelisk.RenderBillboardV2(TEX, {") + c.props +
                           " type:'billboard_ex2', base_vertex:-1}, FULL, undefined, undefined, 1, FACE);"),
              "1")
        << c.props;
    // The state is read after the script call has returned, so these checks cover what later
    // script code will find.
    GLint v[4];
    glGetIntegerv(GL_BLEND_SRC_RGB, &v[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &v[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &v[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &v[3]);
    EXPECT_EQ((std::array<GLint, 4>{v[0], v[1], v[2], v[3]}), (std::array<GLint, 4>{c.src, c.dst, c.srcAlpha, c.dstAlpha}))
        << c.props;
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), c.depth) << c.props;
  }
}

// A board's technique is built from its shader at the first draw and kept on the board, one
// property per colour order. Changing B.shader later has no effect on a technique that already
// exists.
TEST_F(Billboard, BoardTechniquesPerColourOrderAndTheSharedDefault) {
  EvalOnModules("var B = {type:'billboard_ex2', base_vertex:-1, shader:'vec4 shader_main(vec4 C){return C;}'};");
  const std::string draw = "return Vantelisk.RenderBillboardV2(TEX, B, FULL, undefined, undefined, 1, FACE);";
  ASSERT_EQ(RunOnModules(draw), "1");
  // The replacement shader would output zero, so it shows at once whether the stored technique is
  // still in use.
  EXPECT_EQ(RunOnModules("var first = B.m_tech_rgba; B.shader = 'vec4 shader_main(vec4 C){return vec4(0.0);}';"
                         " Vantelisk.RenderBillboardV2(TEX, B, FULL, undefined, undefined, 1, FACE);"
                         " return typeof first + ',' + (B.m_tech_rgba === first) + ',' + typeof B.m_tech_bgra;"),
            "object,true,undefined");
  EXPECT_EQ(ReadPixel(0, 0), kBlue) << "the first shader stays while the board holds its technique";
  // Switching the colour order leaves m_tech_rgba alone and makes the next draw build m_tech_bgra,
  // for which the shader is read again.
  SetGlobal("m_is_bgra", 4);
  EvalOnModules("B.shader = 'vec4 shader_main(vec4 C){return C;}';");  // the BGRA one is built now, from this
  ASSERT_EQ(RunOnModules(draw), "1");
  EXPECT_EQ(RunOnModules("return typeof B.m_tech_bgra;"), "object");
  EXPECT_EQ(ReadPixel(0, 0), kRed) << "red and blue exchanged after shader_main";

  // Boards without a shader share one technique per colour order and ignore their uniforms.
  SetGlobal("m_is_bgra", 0);
  // Counted after the boards with a shader have been drawn, so the difference covers the two plain
  // boards alone. Two draws with different uniforms must add a single technique.
  const size_t before = g_context.m_techniques.size();
  for (const char* board : {"{type:'billboard_ex2', base_vertex:-1}", "{type:'billboard_ex2', base_vertex:-2, uniforms:{x:1}}"})
    ASSERT_EQ(RunOnModules(std::string("return Vantelisk.RenderBillboardV2(TEX, ") + board +
                           ", FULL, undefined, undefined, 1, FACE);"),
              "1");
  EXPECT_EQ(g_context.m_techniques.size(), before + 1);
  EXPECT_EQ(g_context.m_techniques.count("m_acc2d_tech_rgba"), 1u);
}

// Each call has one thing wrong, such as a v, vt or vtx list that is too short, a matrix of four
// numbers, a vertex index beyond the mesh, a face without ar_mesh, no face at all, or a
// billboard_ex board given no vtx. A refused call returns undefined, where a drawn one returns 1.
TEST_F(Billboard, ScriptArraysAreCheckedBeforeAnyUploadOrDraw) {
  const struct {
    const char* call;
  } refused[] = {
      {"Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:-1}, {v:[1,2,3], vt:[0,0,1,0,1,1,0,1]},"
       " undefined, undefined, 1, FACE)"},
      {"Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:-1}, {v:FULL.v, vt:[0,0]}, undefined,"
       " undefined, 1, FACE)"},
      {"Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:-3}, FULL, undefined, [1,0,0,0], 1, FACE)"},
      {"Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:2}, FULL, undefined, undefined, 1, FACE)"},
      {"Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2'}, FULL, undefined, undefined, 1, {})"},
      {"Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex', base_vertex:-1}, FULL, undefined, undefined, 1, FACE)"},
      {"Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:-1}, FULL, undefined, undefined, 1)"},
      {"Vantelisk.RenderBillboard(TEX, {type:'billboard_ex', base_vertex:-1}, {vtx:[1,2,3,4,5,6,7]}, undefined,"
       " undefined, 0, FACE)"},
      {"Vantelisk.RenderBillboard(TEX, {base_vertex:-1}, {x0:0, dx:1}, [1,0,0], undefined, 0, FACE)"},
      {"Vantelisk.RenderBillboard(TEX, {base_vertex:7}, {x0:0, dx:1}, undefined, undefined, 0, FACE)"},
  };
  // A snapshot of the small-buffer counter. It must be the same after all the refusals, which
  // shows that none of them got as far as creating a vertex buffer.
  const uint64_t smallVbo = GLBuffer::g_small_vbo_sz;
  for (const auto& c : refused) {
    EXPECT_EQ(RunOnModules(std::string("return ") + c.call + ";"), "undefined") << c.call;
    // The target is not cleared between calls, so a stray draw from one case would still be
    // visible in the next.
    EXPECT_EQ(ReadPixel(1, 1), (Rgba{0, 0, 0, 0})) << c.call;
  }
  EXPECT_EQ(GLBuffer::g_small_vbo_sz, smallVbo);
  // The AR mesh's second vertex anchors a board; the plain form reads missing numbers as 0.
  EXPECT_EQ(RunOnModules("var mat=[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1];"
                         "return Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:1}, FULL,"
                         " undefined, mat, 1, FACE);"),
            "1");
  // With every number read as 0 the four corners coincide and no area is drawn, yet the call still
  // counts as a success.
  EXPECT_EQ(RunOnModules("return Vantelisk.RenderBillboard(TEX, {base_vertex:-1}, {}, undefined, undefined, 0, FACE);"),
            "1");
}

TEST_F(Billboard, FullPathBoardsMarkedForTheScreenCoverTheTarget) {
  g_projection_flip_y = true;
  // The rectangle runs only from -0.2 to 0.3 in x and -0.3 to 0.4 in y, so coloured corner pixels
  // can come from the snapping alone. Corner 0 has uv (1, 0), sampled at (1, 1), which is white.
  EXPECT_EQ(RunOnModules("return Vantelisk.RenderBillboard(TEX, {name:'layer_fc', base_vertex:-1},"
                         " {x0:-0.2, y0:-0.3, dx:0.5, dy:0.7, u0:0, v0:0, du:1, dv:1}, undefined, undefined, 0, FACE);"),
            "1");
  // Corners snap to the target's edges; the plain form maps corner 0 to uv (1, 0).
  EXPECT_EQ(Corners(), (std::array<Rgba, 4>{kWhite, kBlue, kRed, kGreen}));
}

TEST_F(Billboard, SecondFormUsesTheStandardFieldOfViewProjection) {
  // The projection takes its aspect from the image size, and the 32 x 18 target has the same 16:9
  // shape.
  g_context.g_image_w = 1280;
  g_context.g_image_h = 720;
  TestFramebuffer wide(32, 18);
  wide.Bind();
  glClear(GL_COLOR_BUFFER_BIT);
  // Pi / 360 turns the full angle in degrees into half of it in radians, so f is the cotangent of
  // the half angle. kx is f divided by the aspect.
  const float f = 1.0f / std::tan(g_context.GetTrackingFOV() * float(M_PI) / 360.0f);
  const float kx = f * 720.0f / 1280.0f;
  // x from 0 to 0.5 / kx at depth -1 lands on clip x 0 to 0.5: pixels 16 to 23 of 32.
  const std::string x1 = std::to_string(0.5f / kx), y1 = std::to_string(1.0f / f);
  ASSERT_EQ(RunOnModules("return Vantelisk.RenderBillboardV2(TEX, {type:'billboard_ex2', base_vertex:-1}, {v:[0,-" +
                         y1 + ",-1, " + x1 + ",-" + y1 + ",-1, " + x1 + "," + y1 + ",-1, 0," + y1 +
                         ",-1], vt:[0,0,1,0,1,1,0,1]}, undefined, undefined, 0, FACE);"),
            "1");
  // Columns 15 and 24 lie just outside the quad and 16 and 23 just inside, so a scale or offset
  // wrong by one pixel fails here.
  EXPECT_EQ(ReadPixel(15, 9)[3], 0);
  EXPECT_EQ(ReadPixel(16, 9)[3], 255);
  EXPECT_EQ(ReadPixel(23, 9)[3], 255);
  EXPECT_EQ(ReadPixel(24, 9)[3], 0);
  EXPECT_EQ(ReadPixel(20, 0)[3], 255) << "y scale f reaches the edges";
}

}  // namespace
}  // namespace kelo::test
