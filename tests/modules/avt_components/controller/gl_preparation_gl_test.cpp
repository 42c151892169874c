// The preparation of avatar programs on the 3.3 compatibility and core contexts, with the
// controller made as a host makes it and the scene clock stepped by the test: the define text and
// queues of each variant, the budget and its order, failures, and the names a mesh draw shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/light_system.h"
#include "modules/avt_components/controller/gl_preparation.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "tests/core/gl/binary_cache_support.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::Constants;
using Controller::NeedPrepareGrogram;

const char kVertex[] =
    "#version 330\n#define SHADER_NAME prep_vert\nin vec2 P;\nvoid main(){ gl_Position = vec4(P, 0.0, 1.0); }\n";
// A variant with the switch SF_BROKEN calls a function never defined: it does not link.
const char kFragment[] =
    "#version 330\n#define SHADER_NAME prep_frag\n#pragma shader_feature BROKEN\nout vec4 color;\n"
    "#ifdef BROKEN\nvoid missing_part();\n#endif\n"
    "void main(){\n#ifdef BROKEN\n missing_part();\n#endif\n color = vec4(1.0);\n}\n";

// Each reading of the scene clock is `step` microseconds after the last.
uint64_t g_now = 0, g_step = 0;
uint64_t SteppedNow() { return g_now += g_step; }

template <class Base>
class Preparation : public SceneGLFixture<Base>, public ControllerBundles {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override {
    SceneGLFixture<Base>::SetUp();
    g_now = 0;
    g_step = 0;
    Controller::SceneClock().SetSource(&SteppedNow);
    ASSERT_GE(MakeController({{"complete_shader/vert_default.glsl", kVertex},
                              {"complete_shader/frag_default.glsl", kFragment}}),
              1);
    ASSERT_TRUE(Scene() && Current());
  }
  void TearDown() override {
    g_context.DestroyAllItems();
    Manager().Destroy();
    Controller::SceneClock().SetSource(nullptr);
    SceneGLFixture<Base>::TearDown();
  }
  // The scene's variants queued, the instance's composition targets already made, each clock
  // reading `step_ms` after the last and a budget of `budget_ms`.
  void Queue(std::vector<std::vector<std::string>> sets, double step_ms = 0.0, double budget_ms = 15.0) {
    Current()->state->composition_size = 8;
    Current()->PrepareCompositionTargets();
    Scene()->prepare_shader_defines = std::move(sets);
    Scene()->prepare_gl_time_per_frame = static_cast<float>(budget_ms * 1e-3);
    g_step = static_cast<uint64_t>(step_ms * 1000.0);
    Manager().PrepareGLResource();
  }
  static std::vector<NeedPrepareGrogram>& Programs() { return Manager().m_need_prepare_programs; }
  static size_t Built() { return Manager().m_global_params->tech_map.size(); }
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(Preparation, Contexts);

TYPED_TEST(Preparation, EachDefineSetBecomesOneFamilyWithItsShadowDefinesFirst) {
  const struct {
    std::vector<std::string> set;
    std::string defines;
    std::vector<bool> queues;  // bits of queues 1, 2, 4, 8
  } kCases[] = {
      {{"USE_SHADOW", "PC_PLATFORM"},
       "#define USE_GL_COMPATIBLE\n#define USE_SKELETON 75\n#define USE_SHADOW\n#define PC_PLATFORM\n",
       {true, false, true, true}},
      {{"PC_PLATFORM"}, "#define USE_GL_COMPATIBLE\n#define USE_SKELETON 75\n#define PC_PLATFORM\n",
       {false, false, true, true}},
      {{"PC_PLATFORM", "SHADOW_PCF_LEVEL_MEDIUM"},
       "#define USE_GL_COMPATIBLE\n#define USE_SKELETON 75\n#define SHADOW_PCF_LEVEL_MEDIUM\n#define PC_PLATFORM\n",
       {true, false, true, true}},
  };
  std::vector<std::vector<std::string>> sets;
  for (const auto& c : kCases) sets.push_back(c.set);
  this->Queue(sets);
  ASSERT_EQ(this->Programs().size(), std::size(kCases));
  EXPECT_FALSE(this->Manager().m_need_prepare_gl_resource);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const NeedPrepareGrogram& record = this->Programs()[i];
    EXPECT_EQ(record.defines, kCases[i].defines) << i;
    EXPECT_EQ(record.queues, kCases[i].queues) << i;
    EXPECT_EQ(record.vertex_source, "prep_vert");
    EXPECT_EQ(record.skeleton_capacity, 75);
    ASSERT_TRUE(record.material);
    for (const std::string& name : kCases[i].set) EXPECT_EQ(record.material->m_defines.at(name).x, 1.0f) << name;
    EXPECT_EQ(record.material->m_defines.at("SF_USE_SKELETON").x, 1.0f);
  }
  // Queued once: a second call adds nothing until the queue has drained.
  this->Manager().PrepareGLResource();
  EXPECT_EQ(this->Programs().size(), std::size(kCases));
}

TYPED_TEST(Preparation, TheMaterialCarriesTheSceneUniformsAndTheScenesWhiteTexture) {
  this->Scene()->share_textures.erase("white");
  this->Queue({{"PC_PLATFORM"}});
  const std::shared_ptr<GLTexture> white = this->Scene()->share_textures.at("white");
  ASSERT_TRUE(white);
  const Material& material = *this->Programs()[0].material;
  EXPECT_EQ(material.m_textures.at("tex_shadowmap"), white->GetTexture(0, false));
  EXPECT_NE(material.m_textures.at("tex_shadowmap"), 0u);
  EXPECT_EQ(material.m_uniform_buffers.at("LightsUniforms"), this->Scene()->light_system.m_light_buffer);
  EXPECT_EQ(material.m_vec4_params.at("mask_smoothstep"), glm::vec4(1, 1, 0, 1));
  EXPECT_EQ(material.m_array_params.at("mat_view").size(), 16u);
  // The white texture is made once.
  Controller::UpdateShaderUniformFromScene(std::make_shared<Material>(), this->Scene());
  EXPECT_EQ(this->Scene()->share_textures.at("white"), white);

  // Without a current instance nothing is set.
  auto untouched = std::make_shared<Material>();
  this->Scene()->instance_current.reset();
  Controller::UpdateShaderUniformFromScene(untouched, this->Scene());
  EXPECT_TRUE(untouched->m_textures.empty());
  EXPECT_TRUE(untouched->m_array_params.empty());
}

TYPED_TEST(Preparation, ProgramsAreBuiltLastRecordFirstIntoTheMeshDrawsCache) {
  this->Queue({{"A_VARIANT"}, {"B_VARIANT", "USE_SHADOW"}});
  const size_t before = this->Built();
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  EXPECT_EQ(this->Built(), before + 5);  // A in 4 and 8, B in 1, 4 and 8
  EXPECT_TRUE(this->Programs().empty());
  EXPECT_TRUE(this->Manager().m_need_prepare_gl_resource);

  // A draw whose variant equals a prepared one finds its program.
  auto& g = *this->Manager().m_global_params;
  EXPECT_TRUE(g.CreateGLTechnique(g.vert_default, g.frag_default,
                                  "#define USE_GL_COMPATIBLE\n#define USE_SKELETON 75\n#define A_VARIANT\n", 75,
                                  std::make_shared<Material>(), Constants::RENDERQUEUE_OPAQUE, false, ""));
  EXPECT_EQ(this->Built(), before + 5);
}

TYPED_TEST(Preparation, TheBudgetStopsAfterAProgramAndTheNextCallResumesWhereItStopped) {
  // Every clock reading is 10 ms on; the budget is 15 ms, so each call builds one program.
  this->Queue({{"A_VARIANT"}, {"B_VARIANT"}}, 10.0, 15.0);
  const size_t before = this->Built();
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 0);
  ASSERT_EQ(this->Programs().size(), 2u);
  EXPECT_EQ(this->Programs()[1].queues, (std::vector<bool>{false, false, false, true}));  // B: 8 left
  EXPECT_EQ(this->Programs()[0].queues, (std::vector<bool>{false, false, true, true}));   // A untouched
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 0);
  EXPECT_EQ(this->Programs().size(), 1u);
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 0);
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  EXPECT_EQ(this->Built(), before + 4);
  EXPECT_TRUE(this->Programs().empty());
}

TYPED_TEST(Preparation, ABudgetOfZeroStillBuildsOneProgramPerCall) {
  this->Queue({{"A_VARIANT"}}, 1.0, 0.0);
  const size_t before = this->Built();
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 0);
  EXPECT_EQ(this->Built(), before + 1);
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  EXPECT_EQ(this->Built(), before + 2);
}

TYPED_TEST(Preparation, ABudgetShorterThanTheCallsOwnClockReadingsStillBuildsOneProgramPerCall) {
  // Every reading is 10 ms after the last, the budget 5 ms: each call is over budget before its
  // first program, as a slow machine may be with a budget of a microsecond.
  this->Queue({{"A_VARIANT"}}, 10.0, 5.0);
  const size_t before = this->Built();
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 0);
  EXPECT_EQ(this->Built(), before + 1);
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  EXPECT_EQ(this->Built(), before + 2);
}

TYPED_TEST(Preparation, CompositionTargetsComeFirstOnePairAtATime) {
  this->Current()->state->composition_targets.clear();
  this->Current()->state->composition_size = 8;
  this->Scene()->prepare_shader_defines = {{"A_VARIANT"}};
  this->Scene()->prepare_gl_time_per_frame = 0.015f;
  this->Manager().PrepareGLResource();
  g_step = 10000;
  const size_t before = this->Built();
  // 10 ms after the first target, 20 ms after the second: over budget, no program yet.
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 0);
  EXPECT_EQ(this->Current()->state->composition_targets.size(), 2u);
  // The third target leaves the budget reached (20 ms at the programs): still none built.
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 0);
  EXPECT_EQ(this->Current()->state->composition_targets.size(), 3u);
  EXPECT_EQ(this->Built(), before);
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 0);
  EXPECT_EQ(this->Built(), before + 1);
}

// With program binaries on, the first preparation builds from the sources and writes each file,
// which counts as built; after a GL release the same variants load from their files.
TYPED_TEST(Preparation, WithProgramBinariesAProgramBuiltFromItsSourcesCountsAsBuilt) {
  TempCacheDir base;
  auto& g = *this->Manager().m_global_params;
  g.use_program_binary = true;
  g.program_binary_directory = base.path() + "/";
  auto files = [&] {
    return std::distance(std::filesystem::directory_iterator(base.path()), std::filesystem::directory_iterator());
  };
  this->Queue({{"A_VARIANT"}});
  const size_t before = this->Built();
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  EXPECT_EQ(this->Built(), before + 2);
  EXPECT_EQ(files(), 2);
  EXPECT_EQ(g_context.m_gl_error, 0);

  g.ReleaseGLResources();
  g_context.DeletePendingGLObjects();
  this->Queue({{"A_VARIANT"}});
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  ASSERT_EQ(this->Built(), 2u);
  for (const auto& [name, program] : g.tech_map) EXPECT_TRUE(program->fromBinary) << name;
  EXPECT_EQ(files(), 2);
}

// From the sources or through a binary file: a variant that does not compile is dropped, the call
// says -1 once and the context keeps 0x502 for the host.
TYPED_TEST(Preparation, AFailedBuildIsReportedOnceAndDropped) {
  TempCacheDir base;
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    g_context.m_gl_error = 0;
    this->Manager().m_global_params->use_program_binary = binary;
    this->Manager().m_global_params->program_binary_directory = base.path() + "/";
    this->Queue({{"SF_BROKEN", binary ? "ON_FILE" : "FROM_SOURCE"}});
    EXPECT_EQ(this->Manager().CheckPrepareGLResource(), -1);
    EXPECT_TRUE(this->Programs().empty());
    EXPECT_EQ(g_context.m_gl_error, 0x502);
    EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(base.path()));
}

TYPED_TEST(Preparation, NothingQueuedOrNoControllerAnswersOneSilently) {
  LogCapture log;
  this->Current()->state->composition_targets.clear();
  this->Manager().m_need_prepare_gl_resource = false;
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  EXPECT_TRUE(this->Manager().m_need_prepare_gl_resource);
  EXPECT_TRUE(this->Current()->state->composition_targets.empty());
  // Queuing an empty list clears the flag; the next check sets it again.
  this->Manager().PrepareGLResource();
  EXPECT_FALSE(this->Manager().m_need_prepare_gl_resource);
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  EXPECT_TRUE(this->Manager().m_need_prepare_gl_resource);
  this->Manager().Destroy();
  EXPECT_EQ(this->Manager().CheckPrepareGLResource(), 1);
  EXPECT_FALSE(log.Has("CheckPrepareGLResource")) << log.text();
}

}  // namespace
}  // namespace kelo::test
