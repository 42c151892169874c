// The avatar exports of scenes, instances, binding and program binaries: each leaves one
// "<export> called" line, holds the global mutex for its whole call and gives it back, and
// fails without a controller.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "tests/core/api/global_mutex_wait.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

// Runs the avatar exports through a table of sample calls and then through real scene and instance
// lifetimes. The table test makes two rounds, first without a controller, where return values are
// compared, then with one, where the trace line and the mutex are what count. The later tests
// create a controller first and pass the handles returned by the create calls on to the bind,
// unbind, switch and destroy calls. Exports take the global mutex themselves, so a test must not
// hold it while calling one.
struct ExportCase {
  const char* name;
  std::function<int()> call;
  int without_controller;
};

// The item array is static so that the captureless lambdas can name it and it outlives this
// function. The sample handles are fixed numbers and need not name anything, which is why the
// table lists results for the round without a controller only.
std::vector<ExportCase> Exports() {
  static int items[] = {1};
  return {
      {"vkEnableBinaryShaderProgram", [] { return vkEnableBinaryShaderProgram(1); }, 0},
      {"vkSetBinaryShaderProgramDirectory", [] { return vkSetBinaryShaderProgramDirectory("/tmp/"); }, 0},
      {"vkCreateScene", [] { return vkCreateScene(); }, -1},
      {"vkDestroyScene", [] { return vkDestroyScene(257); }, 0},
      {"vkSetCurrentScene", [] { return vkSetCurrentScene(1); }, 0},
      {"vkBindItemsToScene", [] { return vkBindItemsToScene(1, items, 1); }, 0},
      {"vkUnbindItemsFromScene", [] { return vkUnbindItemsFromScene(1, items, 1); }, 0},
      {"vkCreateInstance", [] { return vkCreateInstance(1); }, 0},
      {"vkDestroyInstance", [] { return vkDestroyInstance(3); }, 0},
      {"vkBindItemsToInstance", [] { return vkBindItemsToInstance(3, items, 1); }, 0},
      {"vkUnbindItemsFromInstance", [] { return vkUnbindItemsFromInstance(3, items, 1); }, 0},
      {"vkEnableInstanceModelMatToBone", [] { return vkEnableInstanceModelMatToBone(3, 1); }, 0},
  };
}

// Counts matches that do not overlap, since the search resumes behind each hit. The line must not
// be empty: the position advances by its length.
size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size()) ++n;
  return n;
}

TEST_F(ControllerTest, EachExportTracesOnceAndGivesTheMutexBack) {
  for (int with_controller = 0; with_controller < 2; ++with_controller) {
    if (with_controller) {
      ASSERT_GE(MakeController(), 1);
    }
    for (const ExportCase& e : Exports()) {
      SCOPED_TRACE(e.name);
      // A fresh capture for each export keeps the lines of the previous one out of the count.
      LogCapture log;
      const int result = e.call();
      // With a controller the result depends on what earlier rows created or destroyed, so it is
      // not compared in that round.
      if (!with_controller) {
        EXPECT_EQ(result, e.without_controller);
      }
      EXPECT_EQ(Count(log.text(), std::string(e.name) + " called"), 1u);
      // Searching backwards from position 0 can match at the very start only, so this is a prefix
      // test.
      EXPECT_EQ(log.text().rfind(std::string(e.name) + " called", 0), 0u);  // before the operation's own lines
      // Taken after the call, because the export locks the same mutex. The lock ends with the
      // iteration, which leaves the mutex free for the next export.
      std::unique_lock<std::mutex> lock(g_context.GetGMutex(), std::try_to_lock);
      EXPECT_TRUE(lock.owns_lock());
    }
  }
}

TEST_F(ControllerTest, ExportsWaitWhileAFrameHoldsTheMutex) {
  ASSERT_GE(MakeController(), 1);
  ExpectWaitsForTheFrame("vkCreateScene", [] { vkCreateScene(); });
  // A null list with count 0 binds nothing, but the call is still expected to wait for the mutex.
  ExpectWaitsForTheFrame("vkBindItemsToScene", [] { vkBindItemsToScene(1, nullptr, 0); });
}

TEST_F(ControllerTest, ScenesAndInstancesThroughTheExports) {
  ASSERT_GE(MakeController(), 1);
  const int scene = vkCreateScene();
  // The first scene handle is 257, which is (1 << 8) | 1: the low byte is 1 and the rest is 1.
  // Adding one gives a low byte of 2, which the instance call below refuses.
  EXPECT_EQ(scene, 257);
  EXPECT_EQ(vkSetCurrentScene(scene), 1);
  const int instance = vkCreateInstance(scene);
  EXPECT_GT(instance, 0);
  EXPECT_EQ(vkCreateInstance(scene + 1), 0);  // not a scene handle
  const int hair = MakeBundle("hair");
  EXPECT_EQ(vkBindItemsToInstance(instance, &hair, 1), 1);
  // Binding an item that is already bound to the instance gives 0, so a repeated bind can be told
  // from a first one.
  EXPECT_EQ(vkBindItemsToInstance(instance, &hair, 1), 0);
  EXPECT_EQ(vkUnbindItemsFromInstance(instance, &hair, 1), 1);
  EXPECT_EQ(vkBindItemsToScene(scene, &hair, 1), 1);
  EXPECT_EQ(vkUnbindItemsFromScene(scene, &hair, 1), 1);
  // The same item was bound with count 1 above, so in the bind calls it is the count that causes
  // the refusal.
  for (int count : {0, -1}) {
    EXPECT_EQ(vkBindItemsToScene(scene, &hair, count), 0);
    EXPECT_EQ(vkBindItemsToInstance(instance, &hair, count), 0);
    EXPECT_EQ(vkUnbindItemsFromScene(scene, &hair, count), 0);
    EXPECT_EQ(vkUnbindItemsFromInstance(instance, &hair, count), 0);
  }
  EXPECT_EQ(vkBindItemsToScene(scene, nullptr, 1), 0);
  EXPECT_EQ(vkDestroyInstance(instance), 1);
  // A destroyed handle no longer names anything, so destroying it twice gives 1 and then 0. The
  // scene below behaves the same way.
  EXPECT_EQ(vkDestroyInstance(instance), 0);
  EXPECT_EQ(vkDestroyScene(scene), 1);
  EXPECT_EQ(vkDestroyScene(scene), 0);
}

TEST_F(ControllerTest, ModelMatToBoneSwitchesOneInstanceAndMarksItsTransform) {
  ASSERT_GE(MakeController(), 1);
  const int scene = vkCreateScene();
  const int target = vkCreateInstance(scene);
  // A second instance in the same scene shows that the switch does not spread to its neighbours.
  const int beside = vkCreateInstance(scene);
  auto& instances = Manager().m_scenes.at(static_cast<uint32_t>(scene))->instances;
  Controller::Instance::State& state = *instances.at(static_cast<uint32_t>(target))->state;
  // Cleared first, so that the true seen after the call must come from the export.
  state.transform_dirty = false;
  LogCapture log;
  EXPECT_EQ(vkEnableInstanceModelMatToBone(target, 1), 1);
  EXPECT_TRUE(state.model_mat_to_bone);
  EXPECT_TRUE(state.transform_dirty);
  EXPECT_FALSE(instances.at(static_cast<uint32_t>(beside))->state->model_mat_to_bone);
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(vkEnableInstanceModelMatToBone): value = true"));
  EXPECT_EQ(vkEnableInstanceModelMatToBone(target, 0), 1);
  EXPECT_FALSE(state.model_mat_to_bone);
  // Both handles are positive, so the sum plus 1000 is larger than either and matches neither.
  EXPECT_EQ(vkEnableInstanceModelMatToBone(target + beside + 1000, 1), 0);  // no such instance
  // The script key reaches the same switch for the current instance.
  EXPECT_TRUE(SetParam("modelmat_to_bone", "1"));
  EXPECT_TRUE(Current()->state->model_mat_to_bone);
}

}  // namespace
}  // namespace kelo::test
