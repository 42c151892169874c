// One render queue of a mesh object, read back from a colour and stencil target: the opaque
// queue's stencil mark, the split index count of a hidden neck, queue membership of an alpha-cut
// material, the head's neck rule, and GL state pushed only when it changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/shader_source_manager.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/mesh_package_fixtures.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::Constants;

// Triangle t of the draw covers column t of an 8-pixel-wide target (a thin vertical strip), so
// the columns written tell how many indices were drawn.
const char kVertex[] =
    "#version 330\n#define SHADER_NAME render_test_vs\n"
    "void main(){ int t = gl_VertexID / 3; int i = gl_VertexID % 3;\n"
    "  float x0 = -1.0 + 0.25 * float(t);\n"
    "  vec2 c = i == 0 ? vec2(x0, -1.0) : i == 1 ? vec2(x0 + 0.25, -1.0) : vec2(x0 + 0.125, 3.0);\n"
    "  gl_Position = vec4(c, 0.5, 1.0); }\n";
// Full green on a target cleared to zero is what GreenColumns looks for. The SHADER_NAME defined
// here and in the vertex source is the name the fixture later passes to DrawWithShaders, so the
// two must change together.
const char kFragment[] =
    "#version 330\n#define SHADER_NAME render_test_fs\nout vec4 color;\n"
    "void main(){ color = vec4(0.0, 1.0, 0.0, 1.0); }\n";

// A colour target with a depth-stencil buffer.
class StencilTarget {
 public:
  // Attaches the depth-stencil buffer to the colour target's own framebuffer and leaves that
  // framebuffer bound, so a test renders into the newest StencilTarget without a further call.
  StencilTarget() : colour(8, 8) {
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 8, 8);
    glBindFramebuffer(GL_FRAMEBUFFER, colour.fbo());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    colour.Bind();
    // glClear obeys the write masks, and a queue drawn earlier may have left some of them off, as
    // the shadow queue does with colour. They are opened first, or old contents would survive the
    // clear.
    glStencilMask(0xff);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  // The body runs before the colour member is destroyed, so the renderbuffer goes first and the
  // framebuffer after it.
  ~StencilTarget() { glDeleteRenderbuffers(1, &depth); }
  // Reads from whichever framebuffer is bound at the time, so this target must still be the bound
  // one. The value starts at 0, which is also what a failed read returns.
  int Stencil(int x, int y) const {
    GLubyte value = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
    return value;
  }
  // Columns of the bottom row written green.
  int GreenColumns() const {
    int n = 0;
    // Strip t has its base from x0 to x0 + 0.25, one pixel of eight, and its tip above the middle,
    // so it covers the pixel centre of column t in row 0. Strip 2 spans -0.5 to -0.25, which is
    // column 2. The comparison adds 1 for a green pixel and 0 otherwise.
    for (int x = 0; x < 8; ++x) n += ReadPixel(x, 0)[1] == 255;
    return n;
  }
  TestFramebuffer colour;
  GLuint depth = 0;
};

// One draw call "Neck" of six one-column strips; its vertex ids are its indices.
PackageEntries StripMesh() {
  PkgDrawCall call;
  call.name = "Neck";
  call.vert_count = 18;
  // Index i names vertex i, so gl_VertexID in the shader counts straight through the index buffer.
  // Eighteen indices make 18 / 3 = 6 strips, and columns 6 and 7 of the target stay empty.
  for (uint32_t i = 0; i < 18; ++i) call.indices.push_back(i);
  const Package mesh = WritePackage(MakeSpec({call}));
  PackageEntries files{{"builtin_info.json", BuiltinName("body")}};
  files["avatar.json"] = mesh.HeaderText();
  // The string is built from the iterator pair, not from a C string, because the blob may hold
  // zero bytes that would cut it short.
  files["avatar.bin"] = std::string(mesh.blob.begin(), mesh.blob.end());
  return files;
}

// The GL context is the template parameter, so the same scene, mesh and helper checks run on both
// the default and the core context.
template <class Base>
class MeshRenderT : public SceneGLFixture<Base> {
 protected:
  // The shader sources are registered before the object is told to use them by name. The
  // component's handle and the one given to the avatar system must be equal, and the item must
  // list the draw call by its name in StripMesh. An ASSERT that fails here keeps the test body
  // from running.
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    globals->shader_sources->AddShaderSource(kVertex);
    globals->shader_sources->AddShaderSource(kFragment);
    DrawWithShaders(object(), "render_test_vs", "render_test_fs");
    bundle.component->m_uuid = kHandle;
    ASSERT_TRUE(scene->avatar_system.AddItem(scene->avatar_system.FGetInstance(instance->entity), kHandle, "body",
                                             {"Neck"}));
  }
  static constexpr uint32_t kHandle = 7;
  Controller::MeshComponentObject& object() { return *bundle.object; }
  // StripMesh has one draw call, so the first primitive is the whole mesh. The reference is into
  // the mesh the object draws, so an ebo_split set through it takes effect at the next Render.
  kelo::MeshPrimitive& Primitive() { return object().m_draw_mesh->primitives.front(); }
  // Mode 0 is the ordinary pass and mode 1 the AR one; the tests pass 1 where the AR rules matter.
  void Render(int32_t queue, int32_t mode = 0) { object().Render(instance.get(), queue, mode, scene, globals); }
  // The opaque queue writes stencil 16 exactly where it drew.
  void ExpectOpaqueQueueMarksStencil() {
  StencilTarget target;
  Render(Constants::RENDERQUEUE_OPAQUE);
  EXPECT_EQ(GLErrorNow(), 0u);
  // Without this guard an empty picture would pass the loop below, since every column would
  // expect, and find, stencil 0.
  ASSERT_GT(target.GreenColumns(), 0);
  for (int x = 0; x < 8; ++x) {
    const bool drawn = ReadPixel(x, 0)[1] == 255;
    // The expected mark follows the colour of the same pixel, so the check does not depend on how
    // many strips were drawn. A column beyond the mesh must keep the cleared 0.
    EXPECT_EQ(target.Stencil(x, 0), drawn ? 16 : 0) << x;
  }
  // Flags reach the shader settings as vectors, with 1 in the first component for a flag that is
  // on.
  EXPECT_EQ(object().m_materials.at("Neck")->m_defines.at("SF_renderqueue_opaque"), glm::vec4(1, 0, 0, 0));
  }

  MeshBundle bundle{StripMesh()};
  // Declared before the instance, which takes the scene in its own initialiser; members are
  // initialised in the order they are declared.
  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  std::shared_ptr<Controller::ControllerGlobalParams> globals = GlobalData({});
};

using MeshRender = MeshRenderT<GLTest>;
using MeshRenderCore = MeshRenderT<GLCoreTest>;

TEST_F(MeshRender, OpaqueQueueMarksStencilSixteenWhereItDrew) { ExpectOpaqueQueueMarksStencil(); }

TEST_F(MeshRenderCore, OpaqueQueueMarksStencilSixteenWhereItDrew) { ExpectOpaqueQueueMarksStencil(); }

TEST_F(MeshRender, HiddenNeckOrArModeDrawsOnlyTheSplitIndices) {
  // The column counts below are worked out from 18 indices, so a mesh of another size has to stop
  // the test here.
  ASSERT_EQ(Primitive().index_count, 18u);
  struct Case {
    bool hide_neck;
    int32_t mode;
    int32_t split;
    int columns;
  };
  // A split of 6 leaves 6 / 3 = 2 strips, whether a hidden neck or AR mode asks for it. A split of
  // -1 means there is none, so all 18 indices are drawn and 6 columns turn green even with the
  // neck hidden.
  const Case cases[] = {{true, 0, 6, 2}, {false, 1, 6, 2}, {true, 0, -1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hide_neck << " mode " << c.mode << " split " << c.split);
    instance->state->hide_neck = c.hide_neck;
    Primitive().ebo_split = c.split;
    // A new target for each case clears the picture; otherwise the columns of the case before
    // would be counted again.
    StencilTarget target;
    Render(Constants::RENDERQUEUE_OPAQUE, c.mode);
    EXPECT_EQ(target.GreenColumns(), c.columns);
  }
}

TEST_F(MeshRender, AlphaCutDrawsInBothQueuesAndBlendedOnlyInTheTransparentOne) {
  // Makes the material ahead of the first Render, so the loop can look it up and set its blend
  // mode before anything is drawn.
  object().InitUniforms("Neck", object().m_materials_json["Neck"], scene);
  struct Case {
    uint8_t blend_mode;
    bool opaque;
    bool transparent;
  };
  // Blend mode 3 is the alpha-cut material that joins both queues, 1 is drawn in the transparent
  // queue alone and 0 in the opaque queue alone.
  const Case cases[] = {{3, true, true}, {1, false, true}, {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.blend_mode));
    instance->state->hide_neck = true;
    object().m_materials.at("Neck")->m_blend_mode = c.blend_mode;
    for (auto [queue, drawn] : {std::pair{Constants::RENDERQUEUE_OPAQUE, c.opaque},
                                std::pair{Constants::RENDERQUEUE_TRANSPARENT, c.transparent}}) {
      StencilTarget target;
      Render(queue);
      EXPECT_EQ(target.GreenColumns() > 0, drawn) << queue;
    }
  }
}

TEST_F(MeshRender, HeadNeckIsDrawnOnlyWhenHiddenOrInArMode) {
  // With the head's role the same mesh gives no column at all or some, and hide_neck is the one
  // setting that differs between the two draws.
  object().m_mesh_role = Controller::MeshComponentObject::kRoleHead;
  instance->state->hide_neck = false;
  {
    StencilTarget target;
    Render(Constants::RENDERQUEUE_OPAQUE);
    EXPECT_EQ(target.GreenColumns(), 0);
  }
  instance->state->hide_neck = true;
  // The first target was closed in its own scope, so this one starts cleared and bound, and its
  // green can come only from the second draw.
  StencilTarget target;
  Render(Constants::RENDERQUEUE_OPAQUE);
  EXPECT_GT(target.GreenColumns(), 0);
}

TEST_F(MeshRender, ARepeatedDrawChangesNoCachedState) {
  StencilTarget target;
  Render(Constants::RENDERQUEUE_OPAQUE);
  GLBackend& backend = GLBackend::getInstance();
  // Both states are copied, not referenced, so the comparison after the second draw is against
  // what the first one left behind.
  const RasterState raster = backend.rasterState;
  const DepthStencilState depth = backend.depthStencilState;
  EXPECT_EQ(depth.stencilTestEnable, 1u);
  EXPECT_EQ(depth.stencilRef, 16u);
  // Tamper with GL behind the cache: a second draw that finds the cache equal pushes nothing.
  glDisable(GL_STENCIL_TEST);
  Render(Constants::RENDERQUEUE_OPAQUE);
  // The cached state has the stencil test enabled, so a draw that pushed it again would have
  // turned the test back on. Finding it still off shows that the equal state was skipped.
  EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
  EXPECT_TRUE(backend.rasterState == raster);
  // A different queue does push its state.
  Render(Constants::RENDERQUEUE_SHADOW);
  EXPECT_EQ(backend.depthStencilState.stencilTestEnable, 0u);
  // The shadow queue writes no colour, and its state differs from the cached opaque one, so this
  // time the cache must follow.
  EXPECT_EQ(backend.blendState.targets[0].writeRed, 0u);
}

TEST_F(MeshRender, TheQueueGateFollowsTheArMaskTheModeAndTheRole) {
  struct Case {
    uint32_t mask;
    int32_t queue;
    int32_t mode;
    int32_t role;
    bool joins;
  };
  using MCO = Controller::MeshComponentObject;
  // Each row gives a mask, queue, mode and role, and whether the draw call takes part. Some rows
  // differ in one value to show what decides: mask 1 keeps the draw call out of the depth pre-pass
  // in mode 0 but not in mode 1, and the second depth-to-alpha pass in mode 1 takes the head but
  // not a mesh without a role.
  const Case cases[] = {
      {0, Constants::RENDERQUEUE_OPAQUE, 0, MCO::kRoleNone, true},
      {1, Constants::RENDERQUEUE_OPAQUE, 1, MCO::kRoleNone, false},
      {8, Constants::RENDERQUEUE_SHADOW, 0, MCO::kRoleNone, false},
      {8, Constants::RENDERQUEUE_DEPTHONLY, 0, MCO::kRoleNone, true},
      {1, Constants::RENDERQUEUE_DEPTHONLY, 0, MCO::kRoleNone, false},
      {1, Constants::RENDERQUEUE_DEPTHONLY, 1, MCO::kRoleNone, true},
      {0, Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_1, 0, MCO::kRoleNone, false},
      {0, Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_2, 1, MCO::kRoleNone, false},
      {0, Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_2, 1, MCO::kRoleHead, true},
      {6, Constants::RENDERQUEUE_REFLECTION_OPAQUE, 0, MCO::kRoleNone, true},
  };
  // Keeps the head's own neck rule out of the way, so that a draw call left out was turned away by
  // the queue gate.
  instance->state->hide_neck = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " queue " << c.queue << " mode " << c.mode);
    // Emptied before each case, because a material made by an earlier case would look like a draw
    // call that passed.
    object().m_materials.clear();
    object().m_ar_mask_mode = c.mask;
    object().m_mesh_role = c.role;
    Render(c.queue, c.mode);
    // A draw call that passed the gate has its material made.
    EXPECT_EQ(!object().m_materials.empty(), c.joins);
  }
  // The depth pre-pass is drawn as queue 2.
  object().m_materials.clear();
  // Mask 8 in mode 0 joins the depth pre-pass, as the table shows. The shader map is emptied as
  // well, so its first key comes from this Render.
  object().m_ar_mask_mode = 8;
  object().m_render_key_vertex_shaders.clear();
  Render(Constants::RENDERQUEUE_DEPTHONLY);
  ASSERT_FALSE(object().m_render_key_vertex_shaders.empty());
  // rfind with position 0 can match at the very start only, so a result of 0 means that the key
  // begins with this text.
  EXPECT_EQ(object().m_render_key_vertex_shaders.begin()->first.rfind("RENDERQUEUE_2_\n", 0), 0u);
}

TEST_F(MeshRender, QueueFlagsAreWrittenOnlyAtTheFirstDrawOfAKey) {
  StencilTarget target;
  Render(Constants::RENDERQUEUE_OPAQUE);
  Material& material = *object().m_materials.at("Neck");
  EXPECT_EQ(material.m_defines.at("SF_renderqueue_opaque"), glm::vec4(1, 0, 0, 0));
  // The flag is falsified by hand. The next draw uses the same key and has to leave the zero
  // alone; if flags were written at each draw, it would be 1 again.
  material.m_defines["SF_renderqueue_opaque"] = glm::vec4(0.0f);
  Render(Constants::RENDERQUEUE_OPAQUE);
  EXPECT_EQ(material.m_defines.at("SF_renderqueue_opaque"), glm::vec4(0.0f));
  // The transparent queue is a new key: its flag on, the opaque one off.
  material.m_blend_mode = 3;
  // The blend mode of 3 set just above lets the material into the transparent queue; a material
  // that belongs to the opaque queue alone would be passed over and its flag never written.
  Render(Constants::RENDERQUEUE_TRANSPARENT);
  EXPECT_EQ(material.m_defines.at("SF_renderqueue_transparent"), glm::vec4(1, 0, 0, 0));
  EXPECT_EQ(material.m_defines.at("SF_renderqueue_opaque"), glm::vec4(0.0f));
  // After a GL release the first draw of each key writes them again.
  object().ReleaseGLResources();
  Render(Constants::RENDERQUEUE_OPAQUE);
  // The material is looked up again instead of using the earlier reference, which may no longer
  // point at the current one after the release. The value 1 replaces the zero put in by hand.
  EXPECT_EQ(object().m_materials.at("Neck")->m_defines.at("SF_renderqueue_opaque"), glm::vec4(1, 0, 0, 0));
  EXPECT_GT(target.GreenColumns(), 0);
}

// As the main loop runs a frame: the instance's component step has already cleared its own flag
// when the queues draw, so what refreshes a material is the instance being marked changed, until
// its end-of-frame step.
TEST_F(MeshRender, ARecolourMadeBetweenFramesReachesTheNextDrawOnly) {
  object().m_materials_json["Neck"] = {{"color_from", "hair_color"},
                                      {"color_change_type", int(Constants::ColorChangeType::Hsv)}};
  StencilTarget target;
  // Returns a copy, looked up anew at each call, so the value kept as "before" does not change
  // when the material is refreshed.
  const auto hsvi = [&] { return object().m_materials.at("Neck")->m_vec4_params.at("change_color_hsvi"); };
  // The order is that of a frame: component flag cleared, queue drawn, instance closed.
  // Postprocess must come last, because it takes away the mark that lets Render refresh the
  // material.
  const auto frame = [&] {
    instance->state->component_state_dirty = false;
    Render(Constants::RENDERQUEUE_OPAQUE);
    instance->Postprocess();
  };
  frame();
  const glm::vec4 before = hsvi();
  std::vector<float> red{255.0f, 0.0f, 0.0f};
  // Setting the colour marks the instance as changed. The components run from 0 to 255, so pure
  // red gives hue 0 and saturation (255 - 0) / 255 = 1, the x and y checked after the next frame.
  ASSERT_TRUE(instance->SetColor(scene->color_palettes, scene->color_change_items, false, "hair_color", red));
  frame();
  EXPECT_NE(hsvi(), before);
  EXPECT_NEAR(hsvi().x, 0.0f, 1e-6f);  // red's hue
  EXPECT_NEAR(hsvi().y, 1.0f, 1e-6f);
  // Unmarked, the next frame keeps what the material holds.
  object().m_materials.at("Neck")->m_vec4_params.insert_or_assign("change_color_hsvi", before);
  // The material now holds the old colour while the instance still has red. A refresh in this
  // frame would bring red back, so finding the old value shows that none took place.
  frame();
  EXPECT_EQ(hsvi(), before);
}

TEST_F(MeshRender, ReflectionPassesCullFrontFacesOfADoubleSidedMaterial) {
  object().InitUniforms("Neck", object().m_materials_json["Neck"], scene);
  // Cull mode 0 draws both sides. The opaque queue must hand it to the backend unchanged, while
  // the reflection queue replaces it with 1 and marks with stencil 8 in place of 16.
  object().m_materials.at("Neck")->m_cull_mode = 0;
  StencilTarget target;
  Render(Constants::RENDERQUEUE_OPAQUE);
  EXPECT_EQ(GLBackend::getInstance().rasterState.cullMode, 0u);
  Render(Constants::RENDERQUEUE_REFLECTION_OPAQUE);
  EXPECT_EQ(GLBackend::getInstance().rasterState.cullMode, 1u);
  EXPECT_EQ(GLBackend::getInstance().depthStencilState.stencilRef, 8u);
}

TEST_F(MeshRender, InvalidSettingsSkipTheDrawCallAndAreSaidOnce) {
  scene->enable_shadow = true;
  // The setting is text, which the object does not accept, so the whole draw call is dropped. Both
  // draws meet the same bad value, yet the message is counted once and no column is written.
  object().m_materials_json["Neck"] = {{"receive_shadow", "yes"}};
  StencilTarget target;
  LogCapture log;
  Render(Constants::RENDERQUEUE_OPAQUE);
  Render(Constants::RENDERQUEUE_OPAQUE);
  EXPECT_EQ(log.Count("Render: draw call Neck is skipped"), 1u);
  EXPECT_EQ(target.GreenColumns(), 0);
}

TEST_F(MeshRender, DepthToAlphaMarksStencilAndTheHeadPassWritesGreenOnlyThere) {
  object().m_mesh_role = Controller::MeshComponentObject::kRoleHead;
  object().m_ar_mask_mode = 2;
  StencilTarget target;
  // Blue with full alpha makes the channels tell apart: a pass that writes green alone turns a
  // pixel into (0, 255, 255, 255), whereas a write to all channels would take the blue away.
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  Primitive().ebo_split = 6;  // AR mode: the first two strips only
  Render(Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_0, 1);
  EXPECT_EQ(target.GreenColumns(), 0) << "no colour is written";
  // Six indices cover columns 0 and 1, so column 0 has the mark and column 5, a strip left out by
  // the split, keeps 0. The colour stays untouched in both.
  EXPECT_EQ(target.Stencil(0, 0), 16);
  EXPECT_EQ(target.Stencil(5, 0), 0);
  Primitive().ebo_split = -1;  // all six strips
  Render(Constants::RENDERQUEUE_CUSTOM_DEPTH_TO_ALPHA_2, 1);
  for (int x = 0; x < 8; ++x) {
    // The second pass covers columns 0 to 5, but the first marked just 0 and 1, so green appears
    // for x below 2. Columns 2 to 5 are drawn over and refused by the stencil test; 6 and 7 lie
    // outside the mesh.
    const Rgba expected = x < 2 ? Rgba{0, 255, 255, 255} : Rgba{0, 0, 255, 255};
    EXPECT_TRUE(ColorNear(ReadPixel(x, 0), expected)) << x;
  }
}

}  // namespace
}  // namespace kelo::test
