// The avatar exports of scene time, tracking switches and camera animation: each reaches its
// handler on the scene or instance it names and gives 0 for a handle that names nothing; AR mode
// and the tracking switches show in what the frame driver asks of the AI library.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

// Calls the time, tracking and camera exports on the fixture's scene and instance, then checks the
// state they leave behind. One table covers what the exports have in common: 1 and one trace line
// for a good handle, 0 for a bad one, and a free mutex afterwards. The other tests follow single
// settings into the scene, the instance state or the AI type mask that the manager builds from the
// switches. State builds up within a test, so the order of the calls decides which mask is
// expected.
constexpr uint64_t kFaceBits = (uint64_t{1} << 20) | (uint64_t{1} << 21);
constexpr uint64_t kHandBit = 8;
// Bits 33 and 34 do not fit a 32-bit integer, so the 1 has to be widened to 64 bits before the
// shift.
constexpr uint64_t kBody2D = uint64_t{1} << 33;
constexpr uint64_t kBody3D = uint64_t{1} << 34;

class TimeTrackingApiTest : public SceneInstanceTest {
 protected:
  // The cast to unsigned lets the mask be compared with the constants above without mixing signs.
  uint64_t AIType() const { return static_cast<uint64_t>(Manager().GetAIType()); }
};

// The flag on_instance selects which handle the call receives: the instance's when true, the
// scene's when false.
struct ExportCase {
  const char* name;
  bool on_instance;
  std::function<int(int)> call;
};

// The rows run in this order on one scene and one instance, so later calls see what earlier ones
// switched on.
const ExportCase kExports[] = {
    {"vkPauseTimeUpdate", false, [](int h) { return vkPauseTimeUpdate(h, 1); }},
    {"vkEnableControlTimeUpdate", false, [](int h) { return vkEnableControlTimeUpdate(h, 1); }},
    {"vkSetCurrentTime", false, [](int h) { return vkSetCurrentTime(h, 2.0f); }},
    {"vkEnableHandDetetor", false, [](int h) { return vkEnableHandDetetor(h, 1); }},
    {"vkEnableFaceProcessor", false, [](int h) { return vkEnableFaceProcessor(h, 1); }},
    {"vkEnableARMode", false, [](int h) { return vkEnableARMode(h, 1); }},
    {"vkSetInstanceEnableHumanAnimDriver", true, [](int h) { return vkSetInstanceEnableHumanAnimDriver(h, 1); }},
    {"vkEnableHumanProcessor", false, [](int h) { return vkEnableHumanProcessor(h, 1); }},
    {"vkSetInstanceHumanProcessorType", true, [](int h) { return vkSetInstanceHumanProcessorType(h, 1); }},
    {"vkHumanProcessorSet3DScene", false, [](int h) { return vkHumanProcessorSet3DScene(h, 1); }},
    {"vkEnableRiggingBVHInputProcessor", false, [](int h) { return vkEnableRiggingBVHInputProcessor(h, true); }},
    {"vkEnableCameraAnimation", false, [](int h) { return vkEnableCameraAnimation(h, 1); }},
    {"vkPlayCameraAnimation", false, [](int h) { return vkPlayCameraAnimation(h, 5); }},
    {"vkPlayCameraAnimationOnce", false, [](int h) { return vkPlayCameraAnimationOnce(h, 5); }},
    {"vkStartCameraAnimation", false, [](int h) { return vkStartCameraAnimation(h); }},
    {"vkPauseCameraAnimation", false, [](int h) { return vkPauseCameraAnimation(h); }},
    {"vkResetCameraAnimation", false, [](int h) { return vkResetCameraAnimation(h); }},
    {"vkSetCameraAnimationTransitionTime", false, [](int h) { return vkSetCameraAnimationTransitionTime(h, 0.5f); }},
    {"vkEnableCameraAnimationInternalLerp", false,
     [](int h) { return vkEnableCameraAnimationInternalLerp(h, 1); }},
};

TEST_F(TimeTrackingApiTest, EachExportActsOnItsHandleOnlyAndGivesTheMutexBack) {
  for (const ExportCase& e : kExports) {
    SCOPED_TRACE(e.name);
    {
      LogCapture log;
      EXPECT_EQ(e.call(e.on_instance ? handle : scene_handle), 1);
      EXPECT_EQ(log.Count(std::string(e.name) + " called"), 1u);
    }
    std::unique_lock<std::mutex> lock(g_context.GetGMutex(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
    // The export called next takes this mutex itself, and the lock is still in scope, so keeping
    // it would block the test on its own lock. The check is needed because unlocking a lock that
    // is not owned throws.
    if (lock.owns_lock()) lock.unlock();
    // A scene handle that names no scene, an instance handle that names no instance.
    EXPECT_EQ(e.call(e.on_instance ? 999999 : ((0x7FFF << 8) | 1)), 0);
  }
  // A result of 1 alone does not prove an effect, so two of the switches set by the table are read
  // back here.
  EXPECT_TRUE(s().enable_human_anim_driver);
  EXPECT_TRUE(scene->bvh_input_processor.enabled);
}

TEST_F(TimeTrackingApiTest, ARModeIsEnteredFromOneUp) {
  const struct {
    int enable, mode;
  } cases[] = {{2, 1}, {0, 0}, {1, 1}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enable);
    // Reset for each case, because every accepted call has to mark the camera again.
    scene->camera_dirty = false;
    EXPECT_EQ(vkEnableARMode(scene_handle, c.enable), 1);
    EXPECT_EQ(scene->render_mode, c.mode);
    EXPECT_TRUE(scene->camera_dirty);
  }
}

TEST_F(TimeTrackingApiTest, TrackingSwitchesReachTheFrameDriversAIType) {
  ASSERT_EQ(AIType(), 0u);
  EXPECT_EQ(vkEnableFaceProcessor(scene_handle, 1), 1);
  EXPECT_EQ(AIType(), kFaceBits);
  EXPECT_EQ(vkEnableHandDetetor(scene_handle, 1), 1);
  EXPECT_EQ(AIType(), kFaceBits | kHandBit);
  // The 3D switch changes nothing while body tracking is off.
  EXPECT_EQ(vkHumanProcessorSet3DScene(scene_handle, 0), 1);
  EXPECT_EQ(AIType(), kFaceBits | kHandBit);
  EXPECT_EQ(vkEnableHumanProcessor(scene_handle, 1), 1);
  // The 0 sent while body tracking was off is not remembered: switching tracking on selects the 3D
  // bit (34), not the 2D one (33).
  EXPECT_EQ(AIType(), kFaceBits | kHandBit | kBody3D);
  EXPECT_EQ(vkHumanProcessorSet3DScene(scene_handle, 0), 1);
  // The two body bits replace each other, while the face and hand bits stay as they were.
  EXPECT_EQ(AIType(), kFaceBits | kHandBit | kBody2D);
  EXPECT_EQ(vkHumanProcessorSet3DScene(scene_handle, 1), 1);
  EXPECT_EQ(AIType(), kFaceBits | kHandBit | kBody3D);
  EXPECT_EQ(vkEnableHumanProcessor(scene_handle, 0), 1);
  EXPECT_EQ(vkEnableFaceProcessor(scene_handle, 0), 1);
  // With body and face off, the hand bit is left alone and the mask is 8.
  EXPECT_EQ(AIType(), kHandBit);
  EXPECT_EQ(vkEnableHandDetetor(scene_handle, 0), 1);
  EXPECT_EQ(AIType(), 0u);
}

TEST_F(TimeTrackingApiTest, HostTimeAndInstanceBodySettings) {
  EXPECT_EQ(vkEnableControlTimeUpdate(scene_handle, 1), 1);
  EXPECT_EQ(vkSetCurrentTime(scene_handle, 8.0f), 1);
  // A frame runs at time 8 before the clock is set back to 5.
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_EQ(vkSetCurrentTime(scene_handle, 5.0f), 1);
  EXPECT_DOUBLE_EQ(scene->time_current, 5.0);
  // The last time moves along with the current one, so their difference is 0. Had it stayed at 8,
  // the step would be 5 - 8 = -3.
  EXPECT_DOUBLE_EQ(scene->time_last, 5.0);

  EXPECT_EQ(vkSetInstanceHumanProcessorType(handle, 1), 1);
  {
    LogCapture log;
    // The 1 says that the instance was found, not that the value was taken: type 4 is logged as
    // unsupported and the earlier 1 stays.
    EXPECT_EQ(vkSetInstanceHumanProcessorType(handle, 4), 1);
    EXPECT_TRUE(log.Has("Unsupported human_processor_type: 4"));
  }
  EXPECT_EQ(s().human_processor_type, 1u);
  EXPECT_EQ(vkSetInstanceEnableHumanAnimDriver(handle, 0), 1);
  EXPECT_FALSE(s().enable_human_anim_driver);
}

}  // namespace
}  // namespace kelo::test
