// The GL preparation exports as a host drives them, on the 3.3 compatibility and core contexts:
// which item is the controller item, the host's loop over a scene whose avatar draws three
// material variants (the scene clock stepped by the test, so one call cannot empty the queue),
// and the GL error the context keeps for the host between render calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/gl/gl_render_target.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "support/item_frame_harness.h"
#include "tests/core/frame/render_bundles.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"
#include "tests/modules/avt_components/bundles/avatar_draw_fixture.h"

namespace kelo::test {
namespace {

using json = nlohmann::json;

constexpr int kW = 16, kH = 16;

// The controller item of an avatar package: named "controller", owning the controller, and
// passing the host's parameters to it.
const char kControllerItem[] = R"((function () {
  Vantelisk.ControllerCreate(0);
  return { name: "controller", controller_manager: 1,
           SetParam: function (n, v) { return Vantelisk.ControllerSetParam(n, v); } };
})())";

// The example's mesh shaders, the fragment one as the default that materials of plain parts
// use; its switch BROKEN makes it fail to compile.
PackageEntries ControllerPackage() {
  PackageEntries files{{"script.js", kControllerItem}};
  for (const char* name : {"vert_default.glsl", "frag_body.glsl", "background_vs.glsl", "background_fs.glsl",
                           "quad_vs.glsl", "quad_fs.glsl", "threshold_fs.glsl", "dual_kawase_blur_vs.glsl",
                           "dual_kawase_blur_fs.glsl"})
    files[std::string("complete_shader/") + name] = ExampleShader(name);
  std::string fragment = ExampleShader("frag_body.glsl");
  const std::string name_line = "#define SHADER_NAME frag_body\n";
  fragment.replace(fragment.find(name_line), name_line.size(),
                   "#define SHADER_NAME frag_default\n#pragma shader_feature BROKEN\n#ifdef BROKEN\nnot glsl\n#endif\n");
  files["complete_shader/frag_default.glsl"] = fragment;
  return files;
}

// A skinned garment of three draw calls, each of its own material variant: a floor that
// receives the shadow, a box that casts it, and a cut-out quad.
PackageEntries GarmentPackage() {
  const Package mesh = WritePackage(
      MakeSpec({FloorQuad("floor", 1.0f, 0.0f), BoxMesh("box", kBoxMin, kBoxMax), FloorQuad("cutout", 0.3f, 0.6f)}));
  return {{"builtin_info.json", BuiltinName("cloth")},
          {"avatar.json", mesh.HeaderText()},
          {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())},
          {"boneMap.json", Controller::test::kRootSpineHead},
          {"base.png", SolidImage(2, 2, 0xFF7AA0C8u)},
          {"materials.json", json{{"floor", {{"tex_base_color", "base.png"}, {"receive_shadow", 1.0}}},
                                  {"box", {{"tex_base_color", "base.png"}}},
                                  {"cutout", {{"tex_base_color", "base.png"}, {"has_alphacut", 1.0}}}}
                                 .dump()}};
}

// The data bundle names the define sets the garment's draws write (past the compatibility and
// skeleton lines, which the preparation writes itself).
PackageEntries DataPackage(const json& sets) {
  return {{"builtin_info.json", BuiltinName("data")},
          {"gl_shader_define.json", json{{"prepare_gl_shader_define", sets}}.dump()}};
}

const json kGarmentVariants = json::array({json::array({"USE_SHADOW", "ENABLE_LIGHT_0"}),
                                           json::array({"ENABLE_LIGHT_0"}),
                                           json::array({"ENABLE_LIGHT_0", "has_alphacut"})});

// Each reading of the scene clock is `g_step` microseconds after the last.
uint64_t g_now = 0, g_step = 0;
uint64_t SteppedNow() { return g_now += g_step; }

template <class Base>
class PreparationApi : public Base, public ControllerBundles {
 protected:
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
    vkSetFrameClock(TestClock);
    g_now = g_step = 0;
    Controller::SceneClock().SetSource(&SteppedNow);
    g_context.m_gl_error = 0;
    controller_ = CreateItem(ControllerPackage());
    ASSERT_GT(controller_, 0);
    ASSERT_TRUE(Scene() && Current());
  }
  void TearDown() override {
    Controller::SceneClock().SetSource(nullptr);
    vkSetFrameClock(nullptr);
    ReleaseLibraryGL();
    Manager().Destroy();
    Base::TearDown();
  }

  static size_t Built() { return Manager().m_global_params->tech_map.size(); }
  static size_t Queued() { return Manager().m_need_prepare_programs.size(); }
  int IsPrepared(std::vector<int> items) { return vkIsGLPrepared(items.data(), static_cast<int>(items.size())); }
  void Prepare(std::vector<int> items) { vkPrepareGLResource(items.data(), static_cast<int>(items.size())); }
  std::vector<uint8_t> Frame() {
    g_test_now += 33000;
    return RenderFull(input_, kW, kH, {controller_}, kFrameDefaultFlags, ++frame_id_);
  }
  // The garment bound to the scene, lit and shadowed, with the data bundle's define sets.
  void DressTheScene(const json& sets) {
    const int garment = CreateItem(GarmentPackage());
    const int data = CreateItem(DataPackage(sets));
    ASSERT_GT(garment, 0);
    ASSERT_GT(data, 0);
    ASSERT_EQ(Bind(Scene()->handle, garment), 1);
    ASSERT_EQ(Bind(Scene()->handle, data), 1);
    ASSERT_EQ(Scene()->prepare_shader_defines.size(), sets.size());
    Scene()->enable_shadow = true;
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  int controller_ = 0;
  int frame_id_ = 0;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(PreparationApi, Contexts);

TYPED_TEST(PreparationApi, OnlyANamedControllerItemWithAControllerManagerIsAsked) {
  this->Scene()->prepare_shader_defines = {{"A_VARIANT"}};
  this->Manager().PrepareGLResource();
  ASSERT_EQ(this->Queued(), 1u);
  const size_t before = this->Built();

  EXPECT_EQ(vkIsGLPrepared(nullptr, 0), 1);
  int one = this->controller_;
  EXPECT_EQ(vkIsGLPrepared(&one, 0), 1);
  const struct {
    const char* script;
    bool taken;
  } kCases[] = {
      {"({})", false},
      {"({ name: 'controller' })", false},
      {"({ name: 'controller', controller_manager: 0 })", false},
      {"({ name: 'controller', controller_manager: null })", false},
      {"({ name: 'controller', controller_manager: undefined })", false},
      {"({ name: 'controller', controller_manager: {} })", false},
      {"({ name: 'controller', controller_manager: -4 })", false},
      {"({ name: 'Controller', controller_manager: 1 })", false},
      {"({ name: 'controller ', controller_manager: 1 })", false},
      {"({ name: ['controller'], controller_manager: 1 })", false},
      {"({ controller_manager: 1 })", false},
      {"({ get name() { throw new Error('no name'); }, controller_manager: 1 })", false},
      {"({ name: 'controller', controller_manager: '3' })", true},
      {"({ name: 'controller', controller_manager: true })", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    const int item = this->MakeItem(c.script);
    ASSERT_GT(item, 0);
    // Invalid handles around it are skipped.
    const int result = this->IsPrepared({-3, 0, item, 100000});
    if (c.taken) {
      EXPECT_EQ(result, 0 + (this->Queued() == 0));
      EXPECT_GT(this->Built(), before);
      break;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(this->Queued(), 1u);
    EXPECT_EQ(this->Built(), before);
  }
}

TYPED_TEST(PreparationApi, TheFirstControllerItemEndsTheScan) {
  this->Eval("Reads = [];");
  auto reader = [this](const char* tag) {
    return this->MakeItem(std::string("({ get name() { Reads.push('") + tag +
                          "'); return 'controller'; }, controller_manager: 1 })");
  };
  const int ordinary = this->MakeItem("({ get name() { Reads.push('o'); return 'item'; } })");
  const int first = reader("a"), second = reader("b");
  EXPECT_EQ(this->IsPrepared({ordinary, first, second, this->controller_}), 1);
  this->Prepare({ordinary, first, second});
  EXPECT_EQ(this->Eval("Reads.join(',')").as_string(), "o,a,o,a");
}

TYPED_TEST(PreparationApi, TheHostsLoopPreparesEveryVariantTheNextFrameDraws) {
  this->DressTheScene(kGarmentVariants);
  // Every clock reading is 4 ms on against a budget of 6 ms: one program per call.
  ASSERT_EQ(vkItemSetParamd(this->controller_, "prepare_gl_time_per_frame", 0.006), 1);
  EXPECT_FLOAT_EQ(this->Scene()->prepare_gl_time_per_frame, 0.006f);
  g_step = 4000;
  this->Prepare({this->controller_});
  ASSERT_EQ(this->Queued(), 3u);

  const size_t before = this->Built();
  std::vector<int> results;
  for (int call = 0; call < 20 && (results.empty() || results.back() == 0); ++call)
    results.push_back(this->IsPrepared({this->controller_}));
  // Seven programs: the shadow variant in queues 1, 4 and 8, the others in 4 and 8.
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(this->Built(), before + 7);
  EXPECT_EQ(vkCheckGLError(), 0);

  LogCapture log;
  this->Frame();
  EXPECT_FALSE(log.Has("create new gl program")) << log.text();
  EXPECT_EQ(vkCheckGLError(), 0);
}

TYPED_TEST(PreparationApi, WithoutPreparationTheFrameBuildsItsVariants) {
  this->DressTheScene(kGarmentVariants);
  LogCapture log;
  this->Frame();
  EXPECT_TRUE(log.Has("create new gl program")) << log.text();
}

TYPED_TEST(PreparationApi, ABrokenVariantGivesMinusOneAndTheErrorStaysUntilTheNextRenderCall) {
  this->DressTheScene(json::array({json::array({"ENABLE_LIGHT_0"}), json::array({"SF_BROKEN"})}));
  this->Prepare({this->controller_});
  ASSERT_EQ(this->Queued(), 2u);
  // The broken set is the last record, built first: the call still builds the good one.
  EXPECT_EQ(this->IsPrepared({this->controller_}), -1);
  EXPECT_EQ(this->Queued(), 0u);
  EXPECT_EQ(this->IsPrepared({this->controller_}), 1);
  EXPECT_EQ(vkCheckGLError(), 0x502);
  EXPECT_EQ(vkCheckGLError(), 0x502);
  this->Frame();
  EXPECT_EQ(vkCheckGLError(), 0);
  EXPECT_EQ(vkCheckGLError(), 0);
}

TYPED_TEST(PreparationApi, AFrameWhoseNewTargetIsIncompleteLeavesInvalidFramebufferOperation) {
  // An item whose non-face pass asks for a target of a size GL refuses.
  const int item = this->MakeItem(
      "({ RenderNonFace: function () { ngl.CheckAndCreateRtt('broken_target', 0, 4); } })");
  ASSERT_GT(item, 0);
  std::vector<uint8_t> out(this->input_.size());
  std::vector<uint8_t> in = this->input_;
  int items[] = {item};
  vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, 1, items, 1,
           kFrameDefaultFlags, nullptr);
  EXPECT_EQ(vkCheckGLError(), 0x506);
  EXPECT_EQ(vkCheckGLError(), 0x506);
}

}  // namespace
}  // namespace kelo::test
