// A scene's life: its handle slot is reused after destruction, a GL release gives its render
// targets back through the deletion lists while the scene, its instances and triggers stay, and
// its destruction releases what is left and shuts its trigger system down.
#include <gtest/gtest.h>

#include <memory>

#include "modules/avt_components/behaviour/trigger_system.h"
#include "modules/avt_components/instance/gl_releasable.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/render_target.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::MakeGLReleasable;
using Controller::RenderTarget;
using Controller::SceneParams;

class SceneLifetime : public SceneGLFixture<GLTest> {
 protected:
  static std::shared_ptr<SceneParams> NewScene() { return MakeGLReleasable<SceneParams>(nullptr, -1); }
  // A target the scene's rendering made, as the controller's render keeps them by name.
  static uint32_t MakeTarget(SceneParams& scene, const std::string& name) {
    auto& target = scene.post_render_targets[name];
    if (!target) target = std::make_shared<RenderTarget>();
    target->create(32, 16);
    return target->m_fbo;
  }
  static size_t Count(const std::vector<uint32_t>& list, uint32_t name) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), name));
  }
};

TEST_F(SceneLifetime, AFreedHandleGoesToTheNextScene) {
  auto first = NewScene();
  auto second = NewScene();
  EXPECT_EQ(first->handle, 0x1u);
  EXPECT_EQ(second->handle, 0x101u);
  LogCapture log;
  first.reset();
  // Released, then the trigger system, then the handle.
  const std::string text = log.text();
  const size_t triggers = text.find("DestroyTriggerSystem: called"), end = text.find("~SceneParams: id = 1, ");
  ASSERT_NE(triggers, std::string::npos) << text;
  ASSERT_NE(end, std::string::npos) << text;
  EXPECT_LT(triggers, end);
  EXPECT_EQ(NewScene()->handle, 0x1u);
}

TEST_F(SceneLifetime, AGLReleaseKeepsTheSceneAndItsTargetsAreMadeAgain) {
  auto scene = NewScene();
  auto instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  scene->instances[instance->entity.getId()] = instance;
  Controller::TriggerGroup group("g", {Controller::Trigger("t", {}, "a")}, {}, Controller::TRIGGER_ACTION_TYPE::dc_hide,
                                 "", "", 0.1f);
  const auto entity = static_cast<int32_t>(instance->entity.getId());
  scene->trigger_system->AddComponentTriggers(entity, 5, Controller::TriggerComponent({}, {}, {}, {group}, {}));
  const uint32_t fbo = MakeTarget(*scene, "bloom");
  ASSERT_NE(fbo, 0u);

  LogCapture log;
  // Through the registry, as the host's GL release reaches it: nothing is destroyed on the way.
  Controller::GLReleasable::ReleaseAllGLResources();
  EXPECT_TRUE(log.Has("ReleaseGLResources")) << log.text();
  EXPECT_TRUE(scene->post_render_targets.empty());
  EXPECT_EQ(Count(KeloContext::g_gl_pending_discard_fbo, fbo), 1u);
  EXPECT_TRUE(glIsFramebuffer(fbo));  // deleted only when the frame ends
  EXPECT_EQ(scene->instances.count(instance->entity.getId()), 1u);
  ASSERT_TRUE(scene->trigger_system);
  EXPECT_NE(scene->trigger_system->FindTriggerComponent(entity, 5), nullptr);

  g_context.DeletePendingGLObjects();
  const uint32_t again = MakeTarget(*scene, "bloom");
  EXPECT_NE(again, 0u);
  glBindFramebuffer(GL_FRAMEBUFFER, again);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(SceneLifetime, FreeingTwiceReleasesOnceAndDestructionReleasesWhatIsLeft) {
  auto scene = NewScene();
  const uint32_t bloom = MakeTarget(*scene, "bloom");
  scene->post_render_targets["empty"] = nullptr;  // an entry without a target is only removed
  scene->LazyFreeGLResource();
  scene->LazyFreeGLResource();
  EXPECT_TRUE(scene->post_render_targets.empty());
  EXPECT_EQ(Count(KeloContext::g_gl_pending_discard_fbo, bloom), 1u);

  // Destruction frees what was made since.
  const uint32_t later = MakeTarget(*scene, "dof");
  std::weak_ptr<SceneParams> watch = scene;
  scene.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Count(KeloContext::g_gl_pending_discard_fbo, later), 1u);
}

}  // namespace
}  // namespace kelo::test
