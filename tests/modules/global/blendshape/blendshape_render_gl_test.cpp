// Script blendshape drawing from real scripts: both forms draw a triangle whose pixels read back
// right on the 3.3 compatibility and core contexts, and a GL release makes the data forget its names.
#include <cstring>

#include "core/gl/gl_api.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "core/mesh/bs_bulk_data.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "blendshape_script_fixture.h"
#include "triangle_package.h"

namespace kelo::test {
namespace {

// The scripts below use these globals by name. The fragment colour comes from the uniform u_color,
// pure red, so a covered pixel must read (255, 0, 0), and a swap of red and blue shows up as (0,
// 0, 255).
constexpr const char kShaders[] =
    "var VS = 'void main(){ gl_Position = vec4(P, 1.0); }';"
    "var FS = 'vec4 shader_main(){ return u_color; }';"
    "var U = {u_color: [1, 0, 0, 1]};";

// Base supplies the GL context, and the fixture adds a script heap with the triangle package
// loaded as bs. Each test gets its own heap, so globals that one script sets, such as m_is_bgra,
// don't reach the next test.
template <class Base>
class BlendshapeRender : public Base {
 protected:
  // The order matters: the context must exist before the flags are reset and GL is loaded, and the
  // package must be the running item before LoadBlendshape reads from it.
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();  // the profile is probed again for this test's context
    LoadGL();
    script = std::make_unique<BlendshapeScript>();
    script->UsePackage(TrianglePackage());
    // The geometry is evaluated once here because the "dyn" draw call has no vertex stream to draw
    // from until an evaluation has run.
    script->Eval(std::string(kShaders) + "var bs = Vantelisk.LoadBlendshape('avatar.json', 'avatar.bin');"
                 "Vantelisk.ComputeBlendshapeGeometry(bs, {expression: [0]}, 1, 0);");
    // Starts with an empty deletion list, so a test can later tell whether its own steps queued
    // any GL names.
    KeloContext::g_gl_pending_discard_buffer.clear();
  }
  // The heap goes first, so that whatever its objects leave for deletion is deleted while this
  // context still exists. Base::TearDown has to stay last for the same reason.
  void TearDown() override {
    script.reset();
    g_context.DeletePendingGLObjects();
    // The core-profile vertex array of the GL layer belongs to this test's context.
    GLTechniqueBase::ClearGLResource();
    Base::TearDown();
  }

  // Runs a draw script on a cleared target; (inside, outside) pixels.
  std::pair<Rgba, Rgba> Draw(const std::string& text, double* result = nullptr) {
    // On 8 × 8 pixels, the centre of pixel (1, 1) is at 2 * 1.5 / 8 - 1 = -0.625 on both axes,
    // below the diagonal x + y = 0 and so inside the triangle. Pixel (6, 6) is at +0.625 and stays
    // background.
    TestFramebuffer fb(8, 8);
    fb.Bind();
    ClearColor(0, 0, 0, 1);
    const double r = script->Number(text);
    if (result) *result = r;
    return {ReadPixel(1, 1), ReadPixel(6, 6)};
  }

  // The value is pushed only so that PropShared can read it at index -1, and the pop balances the
  // stack. The returned pointer shares ownership with the script's handle.
  std::shared_ptr<CBSBulkData> Data() {
    DukValue bs = script->Eval("bs;");
    bs.push();
    auto data = script_args::PropShared<CBSBulkData>(script->heap.get(), -1, "data");
    duk_pop(script->heap.get());
    return data;
  }

  std::unique_ptr<BlendshapeScript> script;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(BlendshapeRender, Contexts);

// The draw call is chosen by name alone, so this form needs no offsets from the script.
TYPED_TEST(BlendshapeRender, SecondFormDrawsDynamicAndStaticDrawCalls) {
  for (const char* name : {"dyn", "stat"}) {
    double r = 0;
    auto [in, out] = this->Draw(std::string("Vantelisk.RenderBlendshapeComponent_new(bs, {name: '") + name +
                                    "', count: 1}, VS, FS, U, 'k', 0);",
                                &r);
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(ColorNear(in, {255, 0, 0, 255})) << name;
    EXPECT_TRUE(ColorNear(out, {0, 0, 0, 255})) << name;
  }
  // Depth testing must be off again after the draws.
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  EXPECT_EQ(glGetError(), 0u);
}

TYPED_TEST(BlendshapeRender, FirstFormDrawsWithScriptOffsetsAndCachesItsTechnique) {
  // Entry 1 is "stat", since the package lists "dyn" first. The offsets are copied from the header
  // into p.
  const std::string call =
      "var dc = bs.drawcalls[1];"
      "var p = {name: 'stat', ofs_PN: dc.ofs_PN, ofs_st: dc.ofs_st, ofs_ebo: dc.ofs_ebo, count: 1};"
      "Vantelisk.RenderBlendshapeComponent(bs, p, VS, FS, U);";
  auto [in, out] = this->Draw(call);
  EXPECT_TRUE(ColorNear(in, {255, 0, 0, 255}));
  EXPECT_TRUE(ColorNear(out, {0, 0, 0, 255}));
  // The draw writes shader_hash into p, and the same 40-character text ends the property name
  // under which the technique is kept on bs.
  EXPECT_EQ(this->script->Eval("p.shader_hash.length;").as_double(), 40);
  EXPECT_EQ(this->script->Eval("typeof bs['m_tech_rgba_' + p.shader_hash];").as_string(), "object");
}

TYPED_TEST(BlendshapeRender, BgraOutputSwapsTheChannels) {
  auto [in, out] = this->Draw(
      "Vantelisk.m_is_bgra = 1;"
      "Vantelisk.RenderBlendshapeComponent_new(bs, {name: 'stat', count: 1}, VS, FS, U, 'k', 0);");
  EXPECT_TRUE(ColorNear(in, {0, 0, 255, 255}));
}

TYPED_TEST(BlendshapeRender, ZSortedDrawReadsBack) {
  auto [in, out] = this->Draw(
      "var dc = bs.drawcalls[1];"
      "var p = {name: 'stat', ofs_PN: dc.ofs_PN, ofs_st: dc.ofs_st, ofs_ebo: dc.ofs_ebo, count: 1};"
      "Vantelisk.RenderBlendshapeComponent(bs, p, VS, FS, U, [0,0,1,0, 0,0,1,0, 0,0,1,0, 0,0,0,1]);");
  EXPECT_TRUE(ColorNear(in, {255, 0, 0, 255}));
  // The sorted draw also writes n_vertices into p: a count of 1 triangle gives 3.
  EXPECT_EQ(this->script->Number("p.n_vertices;"), 3);
}

// A refusal returns 0, unlike a draw that is skipped for bad offsets, which returns 1. The three
// cases are a header passed as data, bulk data passed as CJson, and a plain number passed as data.
TYPED_TEST(BlendshapeRender, HandlesOfAnotherKindAreRefused) {
  EXPECT_EQ(this->script->Number("Vantelisk.RenderBlendshapeComponent({data: bs.CJson}, {}, VS, FS);"), 0);
  EXPECT_EQ(this->script->Number(
                "Vantelisk.RenderBlendshapeComponent_new({data: bs.data, CJson: bs.data}, {name: 'stat'}, VS, FS);"),
            0);
  EXPECT_EQ(this->script->Number("Vantelisk.RenderBlendshapeComponent_new({data: 5, CJson: bs.CJson}, {});"), 0);
}

// A count of 100 asks for 300 indices where the draw call has 3. The other cases keep the count at
// 1 and move one offset out of range, including a negative one and one for an extra stream.
TYPED_TEST(BlendshapeRender, ScriptOffsetsOutsideTheArraysDrawNothing) {
  for (const char* params : {"{name: 'stat', count: 100}", "{name: 'stat', count: 1, ofs_ebo: 1}",
                             "{name: 'stat', count: 1, ofs_PN: 100000}", "{name: 'stat', count: 1, ofs_ebo: -6}",
                             "{name: 'stat', count: 1, alt_streams: [{name: 'q', ofs: 4096, channels: 4}]}"}) {
    double r = 0;
    auto [in, out] = this->Draw(std::string("Vantelisk.RenderBlendshapeComponent(bs, ") + params + ", VS, FS, U);", &r);
    EXPECT_EQ(r, 1) << params;
    EXPECT_TRUE(ColorNear(in, {0, 0, 0, 255})) << params;
  }
  EXPECT_EQ(glGetError(), 0u);
}

TYPED_TEST(BlendshapeRender, AfterGLReleaseNamesAreForgottenAndTheDrawRebuildsThem) {
  this->Draw("Vantelisk.RenderBlendshapeComponent_new(bs, {name: 'dyn', count: 1}, VS, FS, U, 'k', 0);");
  auto data = this->Data();
  ASSERT_TRUE(data);
  // These names must be nonzero first, or the checks for zero below would prove nothing.
  ASSERT_NE(data->static_vbo, 0u);
  ASSERT_NE(data->dynamic_vbo, 0u);
  g_context.ReleaseGLResources();
  // Emptied between the release and CheckDeviceAge, so the later check on this list covers only
  // what CheckDeviceAge does: it drops the stale names without queueing them for deletion.
  KeloContext::g_gl_pending_discard_buffer.clear();
  data->CheckDeviceAge();
  EXPECT_EQ(data->static_vbo, 0u);
  EXPECT_EQ(data->static_ebo, 0u);
  EXPECT_EQ(data->dynamic_vbo, 0u);
  // The technique object stays in the map and only its program name is reset.
  EXPECT_EQ(data->techniques.begin()->second->program, 0u);
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());
  // The dynamic stream is gone until the next evaluation: the draw is skipped, not misread.
  auto [skipped, _] =
      this->Draw("Vantelisk.RenderBlendshapeComponent_new(bs, {name: 'dyn', count: 1}, VS, FS, U, 'k', 0);");
  EXPECT_TRUE(ColorNear(skipped, {0, 0, 0, 255}));
  // Evaluation and draw run in one script, in this order, because the draw needs the rebuilt
  // dynamic stream.
  auto [in, out] = this->Draw(
      "Vantelisk.ComputeBlendshapeGeometry(bs, {expression: [0]}, 1, 0);"
      "Vantelisk.RenderBlendshapeComponent_new(bs, {name: 'dyn', count: 1}, VS, FS, U, 'k', 0);");
  EXPECT_TRUE(ColorNear(in, {255, 0, 0, 255}));
  EXPECT_NE(data->static_vbo, 0u);
}

}  // namespace
}  // namespace kelo::test
