// An instance's share of the frame: every visible mesh object asked to draw each queue in list
// order, the frame closed by lowering both change flags, and dynamic-bone resets and refreshes
// carried out now or at the next step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/avt_components/behaviour/animator_component.h"
#include "tests/modules/avt_components/instance/share_normal_fixture.h"

namespace kelo::test {
namespace {

using Calls = std::vector<std::pair<std::string, int32_t>>;

// Records the draws it is asked for.
class RecordingObject : public Controller::MeshComponentObject {
 public:
  RecordingObject(MeshBundle& bundle, std::string name, Calls& calls)
      : MeshComponentObject(bundle.item.get(), bundle.component.get(), false), name_(std::move(name)), calls_(calls) {}
  void Render(Controller::Instance*, int32_t queue, int32_t, std::shared_ptr<Controller::SceneParams>,
              std::shared_ptr<Controller::ControllerGlobalParams>) override {
    calls_.emplace_back(name_, queue);
  }

 private:
  std::string name_;
  // The list is held by reference and shared by every recorder of a test, so calls_ shows the
  // order between objects as well as the draws of one object.
  Calls& calls_;
};

class InstanceRender : public ::testing::Test {
 protected:
  // Appends to mesh_objects directly, so list order is the order of the Add calls. All objects
  // share the one bundle and differ only in name. The object is returned so that a test can change
  // it after binding, as with m_visible.
  std::shared_ptr<RecordingObject> Add(const std::string& name) {
    auto object = Controller::MakeGLReleasable<RecordingObject>(bundle, name, calls);
    avatar.instance->mesh_objects.push_back(object);
    return object;
  }

  ShareNormalInstance avatar;
  MeshBundle bundle{TemplatePackage("hair", {"a"})};
  Calls calls;
};

TEST_F(InstanceRender, VisibleObjectsDrawEveryQueueInListOrderAndHiddenOnesNever) {
  Add("first");
  Add("hidden")->m_visible = false;
  Add("second");
  const int32_t queues[] = {0x40, 4, 8, 0x20, 0x400, 0x800, 0x1000, 1, 0x80};
  Calls expected;
  // One Render call handles one queue. With nine queues and two visible objects, 18 pairs are
  // expected, "first" before "second" within each queue.
  for (int32_t queue : queues) {
    avatar.instance->Render(nullptr, avatar.scene, static_cast<Controller::Constants::RENDERQUEUE>(queue),
                            Controller::Constants::RENDER_MODE::Normal);
    expected.emplace_back("first", queue);
    expected.emplace_back("second", queue);
  }
  // Comparing the whole list checks order and count together, so a draw by "hidden" or a repeated
  // draw fails too.
  EXPECT_EQ(calls, expected);
}

TEST_F(InstanceRender, PostprocessLowersBothChangeFlags) {
  Controller::Instance::State& state = *avatar.instance->state;
  state.appearance_dirty = state.transform_dirty = true;
  // Raised as a control: Postprocess must leave this flag alone, so lowering every flag of the
  // state would fail the test.
  state.composition_dirty = true;
  avatar.instance->Postprocess();
  EXPECT_FALSE(state.appearance_dirty);
  EXPECT_FALSE(state.transform_dirty);
  EXPECT_TRUE(state.composition_dirty);
}

TEST_F(InstanceRender, ADelayedResetWaitsForAnUpdateWithDynamicBonesOn) {
  Controller::AnimatorComponent& animator = *avatar.instance->state->animator;
  // With true the reset is carried out at once and leaves no flag behind. With false, as below, it
  // only raises the flag for a later update.
  avatar.instance->ResetDynamicBone(true);
  EXPECT_FALSE(animator.m_dynamic_bone_reset);
  avatar.instance->ResetDynamicBone(false);
  avatar.instance->RefreshDynamicBone(false);
  EXPECT_TRUE(animator.m_dynamic_bone_reset);
  EXPECT_TRUE(animator.m_dynamic_bone_refresh);
  // With the scene switch off, an update must keep the pending reset, not drop it. The same call
  // with the switch on then consumes the reset and the refresh.
  avatar.scene->enable_dynamicbone = false;
  avatar.instance->UpdateDynamicBone(avatar.scene, 0.033, Controller::Constants::RENDER_MODE::Normal);
  EXPECT_TRUE(animator.m_dynamic_bone_reset);
  avatar.scene->enable_dynamicbone = true;
  avatar.instance->UpdateDynamicBone(avatar.scene, 0.033, Controller::Constants::RENDER_MODE::Normal);
  EXPECT_FALSE(animator.m_dynamic_bone_reset);
  EXPECT_FALSE(animator.m_dynamic_bone_refresh);
}

}  // namespace
}  // namespace kelo::test
