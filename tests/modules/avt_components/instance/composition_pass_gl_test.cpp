// One composition pass on the 3.3 compatibility and core contexts: the shared program of a shader
// pair, a program that does not build, and the GL state the pass leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/backend/opengl/gl_backend.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/avt_components/bundles/material_uniform_update.h"
#include "modules/avt_components/instance/composition_pass.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/instance/composition_shaders.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

using Controller::PingPongInfo;
using Controller::RenderCompositionTexture;

constexpr int kSize = 4;

template <class Base>
class CompositionPass : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();
    LoadGL();
    ::g_context.DeletePendingGLObjects();
    global = GlobalData({});
    material = std::make_shared<Material>();
    Controller::SetVectorUniform(*material, "colorScale", {0.0f, 1.0f, 0.0f, 1.0f});
  }
  void TearDown() override {
    material.reset();
    global.reset();
    // The shared quad belongs to this test's context.
    ::g_context.ReleaseGLResources();
    ::g_context.DeletePendingGLObjects();
    Base::TearDown();
  }

  static std::shared_ptr<PingPongInfo> Target(const std::string& name) {
    return std::make_shared<PingPongInfo>(name, kSize, kSize);
  }
  bool Draw(const std::shared_ptr<PingPongInfo>& target, const std::string& fs = kEchoColorScale) {
    return RenderCompositionTexture(kCompositionVertex, fs, material, kSize, kSize, target, global);
  }

  std::shared_ptr<Controller::ControllerGlobalParams> global;
  std::shared_ptr<Material> material;
};

TYPED_TEST_SUITE_P(CompositionPass);

TYPED_TEST_P(CompositionPass, TwoTargetsWithOnePairShareOneCachedProgram) {
  auto a = this->Target("a"), b = this->Target("b");
  LogCapture log;
  EXPECT_TRUE(this->Draw(a));
  EXPECT_TRUE(this->Draw(b));
  EXPECT_EQ(log.Count("create composition technique"), 1u) << log.text();
  const std::string key = "m_tech_rgba_" + Algorithm::SHA1Digest(std::string(kCompositionVertex) + kEchoColorScale);
  EXPECT_EQ(a->program_key, key);
  EXPECT_EQ(b->program_key, key);
  ASSERT_EQ(this->global->tech_map.count(key), 1u);
  EXPECT_NE(this->global->tech_map.at(key)->program, 0u);
  for (const auto& target : {a, b}) EXPECT_EQ(ReadTarget(*target, 1, 1), (Rgba{0, 255, 0, 255}));
}

TYPED_TEST_P(CompositionPass, AnotherPairGivesTheTargetThatPairsProgram) {
  auto a = this->Target("a");
  EXPECT_TRUE(this->Draw(a));
  const std::string first = a->program_key;
  EXPECT_TRUE(this->Draw(a, kFillBlue));
  EXPECT_NE(a->program_key, first);
  EXPECT_EQ(this->global->tech_map.size(), 2u);
  EXPECT_EQ(ReadTarget(*a, 2, 2), (Rgba{0, 0, 255, 255}));
}

TYPED_TEST_P(CompositionPass, AProgramThatDoesNotBuildLeavesOpaqueWhiteAndAnError) {
  auto a = this->Target("a");
  EXPECT_TRUE(this->Draw(a));  // green first, so the white is the pass's own clear
  LogCapture log;
  EXPECT_FALSE(this->Draw(a, kBroken));
  EXPECT_TRUE(log.Has("RenderCompositionTexture: the composition program")) << log.text();
  for (const Rgba& texel : ReadTargetAll(*a, kSize)) EXPECT_EQ(texel, (Rgba{255, 255, 255, 255}));
  log.Clear();
  EXPECT_FALSE(this->Draw(a, kBroken));
  EXPECT_TRUE(log.Has("did not build")) << "the build is tried again";
}

TYPED_TEST_P(CompositionPass, TheCallersBindingAndViewportComeBackAndTheFixedStateIsOff) {
  auto a = this->Target("a"), own = this->Target("host");
  glBindFramebuffer(GL_FRAMEBUFFER, own->fbo);
  glViewport(1, 2, 3, 1);
  for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE}) glEnable(cap);
  GLBackend& backend = GLBackend::getInstance();
  backend.blendState.targets[0].writeRed = 0;  // a mask left by an earlier draw
  backend.SetBlendStateSlow();

  EXPECT_TRUE(this->Draw(a));
  GLint fbo = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(static_cast<uint32_t>(fbo), own->fbo);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 1}));
  for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE}) EXPECT_FALSE(glIsEnabled(cap)) << cap;
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TYPED_TEST_P(CompositionPass, NoMaterialTouchesNothing) {
  auto a = this->Target("a");
  EXPECT_TRUE(this->Draw(a, kFillBlue));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, 2, 2);
  EXPECT_FALSE(RenderCompositionTexture(kCompositionVertex, kEchoColorScale, nullptr, kSize, kSize, a, this->global));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 2);
  EXPECT_EQ(ReadTarget(*a, 0, 0), (Rgba{0, 0, 255, 255})) << "not cleared";
  EXPECT_EQ(this->global->tech_map.size(), 1u);
  // A target without a framebuffer would draw over the host's frame.
  auto empty = std::make_shared<PingPongInfo>("none", 0, 0);
  EXPECT_EQ(empty->fbo, 0u);
  EXPECT_FALSE(this->Draw(empty));
}

REGISTER_TYPED_TEST_SUITE_P(CompositionPass, TwoTargetsWithOnePairShareOneCachedProgram,
                            AnotherPairGivesTheTargetThatPairsProgram,
                            AProgramThatDoesNotBuildLeavesOpaqueWhiteAndAnError,
                            TheCallersBindingAndViewportComeBackAndTheFixedStateIsOff, NoMaterialTouchesNothing);

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
INSTANTIATE_TYPED_TEST_SUITE_P(Desktop, CompositionPass, Contexts);

}  // namespace
}  // namespace kelo::test
