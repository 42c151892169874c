// Render, cache, callback and AI-processor settings: one row per setting with the effect it
// has, then the disk cache, the item callback table and the pause broadcast in detail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/zip_cache.h"
#include "common/zip_file.h"
#include "core/ecs/script_manager.h"
#include "core/ecs/state_manager.h"
#include "core/gl/gl_capabilities.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_settings_api.h"
#include "core/native_callbacks.h"
#include "core/raw_item.h"
#include "modules/ecs_jsbinding/ecs_module.h"
#include "tests/core/item_fixture.h"
#include "tests/core/scene_package.h"
#include "tests/core/settings/settings_support.h"
#include "utils/load_quality.h"
#include "tests/support/promised_bounds.h"
#include "utils/sha1.h"

namespace kelo::test {
namespace {

using CVeraRUD::ZipCache;

int g_gesture = -1;
void OnGesture(int type) { g_gesture = type; }
// OnItem stores its two arguments here, so the vkSetItemCallBack row can tell that Invoke reached
// the function and passed 4 and 5 in that order.
int g_item_a = 0, g_item_b = 0;
void OnItem(int a, int b) {
  g_item_a = a;
  g_item_b = b;
}

// The part before the parenthesis picks the candidates and the whole text must then be equal,
// arguments included. "VKAI_SetMachineType(2)" looks up VKAI_SetMachineType, and a recorded call
// with 3 would not count. The trace is not cleared here, so a match may come from any earlier
// point since the last VKAITEST_ClearTrace.
bool Traced(const std::string& call) {
  for (const std::string& c : CallsLike({call.substr(0, call.find('('))}))
    if (c == call) return true;
  return false;
}

// Owns one directory for the length of a test and removes it with its contents on leaving the
// scope, also when an ASSERT ends the test early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters inside the string it is given, so the string must be
    // writable and is read only after the call. If the call fails, path_ stays empty.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelo-settings-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    // The overload with an error code reports a failed removal through ec rather than by a
    // filesystem exception, which must not leave a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The standard fixes the output of mt19937, so a seed gives the same bytes on every run. Each byte
// is the low eight bits of one 32-bit draw.
Blob RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Blob out(size);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

// The tests compare this digest with file names in the cache directory: a cached entry is expected
// under the SHA-1 of its uncompressed content.
std::string Sha1(const Blob& b) { return Algorithm::SHA1Digest(std::string(b.begin(), b.end())); }

// Adds three loaded AI processors and the script module to ItemTest, so that a setting has
// something to act on.
class SettingsTest : public ItemTest {
 protected:
  // Runs once, before the first SetUp of the suite. The vkSetForcePortraitMode row reads its value
  // back through the Vantelisk global created here.
  static void SetUpTestSuite() {
    g_context.m_jscontext.CreateGlobalModule("Vantelisk");
    ASSERT_EQ(ECS_module_init(g_context.m_jscontext), 1);
  }
  // The order matters: ResetTrackingState releases models 256, 8 and 512, so they are created
  // after it, and the trace is cleared last so that a test sees only the calls it causes itself.
  void SetUp() override {
    ItemTest::SetUp();
    ResetTrackingState();
    VkAIWrapper& w = VkAIWrapper::Instance();
    for (auto [type, kind] : {std::pair{256, "face"}, {8, "hand"}, {512, "human"}}) {
      std::vector<uint8_t> bundle = Bytes({{"kind", kind}});
      ASSERT_TRUE(w.AIOnDemandCreateModel(type, bundle));
    }
    VKAITEST_ClearTrace();
  }
  void TearDown() override {
    ResetTrackingState();
    ItemTest::TearDown();
  }
};

// The rows run in table order and share one process state. The vkRunCache row, for one, needs the
// directory set by the row before it, so rows cannot be moved freely.
TEST_F(SettingsTest, EverySettingHasItsEffect) {
  TempDir dir;
  const std::string cache = (dir / "cache").string();
  const Blob entry = RandomBytes(3000, 9);
  ZipWriter zip;
  zip.Add("shader.glsl", entry, {});
  // A raw item whose archive has a single entry. It gives vkRunCache something to write, and the
  // row then looks for a file named after the hash of these 3000 bytes.
  const int item = g_context.AllocRawItemHandle(
      std::make_shared<CRawItem>(std::make_shared<CVeraRUD::CZipFile>(std::make_shared<Blob>(zip.Finish()))));
  // These bundles are kept as bytes because their sizes appear in the expected trace.
  // {"kind":"face"} is 15 bytes long, so with configs 7 and 3 the traced call ends in "15,7,3)".
  const Blob human = ToBlob(nlohmann::json{{"kind", "human"}}.dump());
  const Blob face = ToBlob(nlohmann::json{{"kind", "face"}}.dump());
  // SetUp has already created these types. The config rows create them again after calling the
  // setters, and the configs are then looked for in the traced creation call.
  auto create = [](int type, Blob bytes) { return VkAIWrapper::Instance().AIOnDemandCreateModel(type, bytes); };
  auto vantelisk = [](const char* key) { return Eval(std::string("Vantelisk.") + key).as_double(); };

  // set runs first and must give 1; effect then looks for the result somewhere other than that
  // return value, such as the context, the trace or the script side.
  struct Row {
    const char* setting;
    std::function<int()> set;  // the export's result, or 1 for exports without one
    std::function<bool()> effect;
  };
  const Row rows[] = {
      {"vkSetCacheDirectory", [&] { vkSetCacheDirectory(cache.c_str()); return 1; },
       [&] { return ZipCache::Instance().Directory() == cache && Traced("VKAI_SetSerializePath(\"" + cache + "\")"); }},
      {"vkRunCache", [] { vkRunCache(); ZipCache::Instance().JoinAll(); return 1; },
       [&] { return std::filesystem::exists(std::filesystem::path(cache) / Sha1(entry)); }},
      {"vkSetRttCacheState", [] { vkSetRttCacheState(true); return 1; }, [] { return g_context.RttCacheEnabled(); }},
      {"vkSetUsePbo", [] { return vkSetUsePbo(true); }, [] { return kelo::USE_PBO; }},
      {"vkSetLoadQuality", [] { return vkSetLoadQuality(2) == 1 && vkSetLoadQuality(3) == 0 && vkSetLoadQuality(-1) == 0; },
       [] { return Load_Quality == 2; }},
      {"vkSetUseTexAsync", [] { return vkSetUseTexAsync(true); }, [] { return g_context.UseTexAsync(); }},
      {"vkSetForceUseGL2", [] { return vkSetForceUseGL2(1) == 1 && vkSetForceUseGL2(0) == 1; },
       [] { return kelo::FORCE_USE_GL2 && !kelo::IS_OPENGL_3 && kelo::UNUSE_UNIFORM_BUFFER; }},
      {"vkSetHandGestureCallBack", [] { vkSetHandGestureCallBack(OnGesture); return 1; },
       [] { return g_context.HandGestureCallback() == &OnGesture; }},
      {"vkSetItemCallBack",
       [&] { return vkSetItemCallBack(Make("({ SetCallBack: function(id) { calls.push(id); } })"), OnItem); },
       [] {
         // The script holds an id that names the callback, never its address.
         const double id = Eval("calls.length == 1 ? calls[0] : -1").as_double();
         // If SetCallBack did not run exactly once, the script gives -1 and the test for id > 0
         // fails. The && below then stops before -1 is converted to an unsigned id.
         const bool named = id > 0 && id != double(reinterpret_cast<uintptr_t>(&OnItem));
         // Invoke has to come before the two comparisons, because it is the call that makes OnItem
         // fill g_item_a and g_item_b.
         return named && NativeCallbacks::Instance().Invoke(uint64_t(id), 4, 5) && g_item_a == 4 && g_item_b == 5;
       }},
      {"vkSetUseAsyncAIInference", [] { return vkSetUseAsyncAIInference(1); },
       [] {
         // One switch has to move several states together: the wrapper's pipeline, the multi
         // buffer with its copying, and the context's own flag. Checking just one would miss a
         // half-applied switch.
         return VkAIWrapper::Instance().Pipeline().GetUsePipeline() && g_context.m_multi_buffer.enabled() &&
                g_context.m_multi_buffer.copy() && g_context.m_use_multibuffer;
       }},
      {"vkSetRenderPauseState", [] { vkSetRenderPauseState(false); vkSetRenderPauseState(true); return 1; },
       [] { return g_context.RenderPauseFlag(); }},
      {"vkSetForcePortraitMode", [] { vkSetForcePortraitMode(3); return 1; },
       [&] { return vantelisk("force_portrait") == 3.0; }},
      {"vkSetFaceProcessorFov", [] { return vkSetFaceProcessorFov(42.5f); },
       [] { return Traced("VKAI_FaceProcessorSetFov(42.5)") && vkGetFaceProcessorFov() == 42.5f; }},
      {"vkSetFaceDelayLeaveFrameNum", [] { vkSetFaceDelayLeaveFrameNum(12); return 1; },
       [] { return Traced("VKAI_FaceProcesssorSetFaceDelayLeaveFrameNum(12)"); }},
      {"vkSetFaceDelayLeaveEnable", [] { vkSetFaceDelayLeaveEnable(true); return 1; },
       [] { return Traced("VKAI_FaceProcesssorSetFaceDelayLeaveEnable(1)"); }},
      {"vkSetHumanSegScene", [] { vkSetHumanSegScene(2); return 1; },
       [] { return Traced("VKAI_HumanProcesssorSetHumanSegScene(2)"); }},
      {"vkSetHandDetectEveryNFramesWhenNoHand", [] { vkSetHandDetectEveryNFramesWhenNoHand(9); return 1; },
       [] { return Traced("VKAI_HandProcessorSetDetectEveryNFramesWhenNoHand(9)"); }},
      {"vkSetHumanSegMode", [] { vkSetHumanModelConfig(5); vkSetHumanSegMode(2); return 1; },
       [] { return VkAIWrapper::Instance().Pipeline().HumanModelConfig() == 2; }},
      {"vkSetFaceModelConfig and vkSetFaceAlgorithmConfig",
       [&] { vkSetFaceModelConfig(7); vkSetFaceAlgorithmConfig(3); return int(create(256, face)); },
       [&] { return Traced("VKAI_NewFaceProcessorFromBundleWithConfig(p," + std::to_string(face.size()) + ",7,3)"); }},
      {"vkSetHumanModelConfig and vkSetHumanAlgorithmConfig",
       [&] { vkSetHumanModelConfig(4); vkSetHumanAlgorithmConfig(6); return int(create(512, human)); },
       [&] { return Traced("VKAI_NewHumanProcessorFromBundleWithConfig(p," + std::to_string(human.size()) + ",4,6)"); }},
      {"vkSetModelToCPU", [] { vkSetModelToCPU(); return 1; }, [] { return Traced("VKAI_SetModelToCPU()"); }},
      {"vkSetMachineType", [] { vkSetMachineType(2); return 1; }, [] { return Traced("VKAI_SetMachineType(2)"); }},
      {"vkSetMakeupCoverResource", [] { vkSetMakeupCoverResource(false); return 1; },
       [] { return !g_context.MakeupCoverResource(); }},
      {"vkGetDelspotStatus",
       [] {
         // The status is read before the field is changed, and a true answer at that point returns
         // 0 and fails the row. Without this, a getter that always said true would pass.
         const bool before = vkGetDelspotStatus();
         g_context.m_render_ai_type = uint64_t(VKAITYPE_FACEPROCESSOR_DELSPOT) | 256;
         return before ? 0 : 1;
       },
       [] { return vkGetDelspotStatus(); }},
  };
  // The checks are EXPECT, not ASSERT: an ASSERT would return from the test at the first bad row
  // and skip the code below that puts the process-wide values back. SCOPED_TRACE names the row in
  // a failure message.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    EXPECT_EQ(row.set(), 1);
    EXPECT_TRUE(row.effect());
  }
  g_context.m_items[size_t(item)].reset();
  // Put back the process-wide values other tests of this executable rely on.
  vkSetUsePbo(false);
  vkSetUseTexAsync(false);
  vkSetRttCacheState(false);
  vkSetHandGestureCallBack(nullptr);
  vkSetMakeupCoverResource(true);
  vkSetLoadQuality(0);
  // The face model config goes back to -1, while the other three configs go back to 0.
  vkSetFaceModelConfig(-1);
  vkSetFaceAlgorithmConfig(0);
  vkSetHumanModelConfig(0);
  vkSetHumanAlgorithmConfig(0);
  // The vkGetDelspotStatus row wrote this field directly, so it is cleared directly too.
  g_context.m_render_ai_type = 0;
}

// The host's item budget: from the next call on an item's script is stopped past it, as past the
// default; 0 puts the default back, and a number below 0 is refused in one line, nothing changed.
// The budget in force before is one no call reaches, so a call that did not take the setting would
// run far past ten times the bound.
TEST_F(SettingsTest, TheItemTimeBudgetIsTheHostsToSet) {
  using std::chrono::milliseconds;
  // GetParam never returns by itself, so the call below can end only when the budget stops the
  // script.
  const int item = Make("({ GetParam: function () { for (;;) {} } })");
  ASSERT_GT(item, 0);
  const ScopedScriptBudget before(kRoomyBudget);
  constexpr milliseconds kBudget{50};
  ASSERT_EQ(vkSetItemTimeBudget(int(kBudget.count())), 1);
  EXPECT_EQ(ScriptTimeBudget(), kBudget);
  // Two things are checked at once: the stopped call answers 0.0, and the time it took stays
  // within the bound worked out from 50 ms.
  EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_EQ(vkItemGetParamd(item, "endless"), 0.0); }), PromisedBound(kBudget)));
  {
    // The capture has its own block and its whole text is compared, so a second log line from the
    // refused call would fail the test.
    LogCapture log(3);
    EXPECT_EQ(vkSetItemTimeBudget(-1), 0);
    EXPECT_EQ(log.text(), "vkSetItemTimeBudget: -1 ms refused: a budget is 1 ms or more, 0 the default of 3000 ms\n");
  }
  // The 50 ms set earlier must still be in force after the refusal; this is read before 0 is
  // passed, which would hide a changed value.
  EXPECT_EQ(ScriptTimeBudget(), kBudget);
  EXPECT_EQ(vkSetItemTimeBudget(0), 1);
  EXPECT_EQ(ScriptTimeBudget(), kDefaultScriptTimeBudget);
}

TEST_F(SettingsTest, ItemCallbacksAreNamedByIdOnly) {
  // Three scripts for three outcomes: one takes the id and records it, one has no SetCallBack, and
  // one throws from it.
  const int with = Make("({ SetCallBack: function(id) { calls.push(id); } })");
  const int without = Make("({ Render: function() {} })");
  const int throwing = Make("({ SetCallBack: function(id) { throw new Error('refused ' + id); } })");
  LogCapture log;
  // Handles 0, -3 and 1000 stand for no item here. They give 0, the same answer as a script
  // without the method or one that throws.
  EXPECT_EQ(vkSetItemCallBack(0, OnItem), 0);
  EXPECT_EQ(vkSetItemCallBack(-3, OnItem), 0);
  EXPECT_EQ(vkSetItemCallBack(1000, OnItem), 0);
  EXPECT_EQ(vkSetItemCallBack(without, OnItem), 0);
  EXPECT_EQ(vkSetItemCallBack(throwing, OnItem), 0);
  EXPECT_TRUE(log.Has("duk error:")) << log.text();
  EXPECT_TRUE(log.Has("vkSetItemCallBack:"));
  // Setting the same function twice and then null makes the script record three ids. If OnItem has
  // id 1, Calls() gives "1,1,0".
  EXPECT_EQ(vkSetItemCallBack(with, OnItem), 1);
  EXPECT_EQ(vkSetItemCallBack(with, OnItem), 1);
  EXPECT_EQ(vkSetItemCallBack(with, nullptr), 1);
  // The same function keeps its id; null is id 0, which names nothing.
  EXPECT_EQ(Calls(), std::to_string(NativeCallbacks::Instance().Register(OnItem)) + "," +
                         std::to_string(NativeCallbacks::Instance().Register(OnItem)) + ",0");
  EXPECT_FALSE(NativeCallbacks::Instance().Invoke(0, 1, 2));
  // This holds only while no function is registered under the id after OnItem's. Registering
  // another callback later in this process could break it.
  EXPECT_FALSE(NativeCallbacks::Instance().Invoke(NativeCallbacks::Instance().Register(OnItem) + 1, 1, 2));
  EXPECT_FALSE(NativeCallbacks::Instance().Invoke(uint64_t(reinterpret_cast<uintptr_t>(&OnItem)), 1, 2));
}

TEST_F(SettingsTest, PauseBroadcastsToActiveSceneScriptsOnly) {
  // Both entities load the same script file. Its "pauseLog || []" keeps an existing list, so the
  // second load does not wipe what the first one holds.
  ScenePackage package;
  package.Set("scene.json", R"({"scene": [
      {"name": "a", "components": [{"type": "script", "path": "scripts/pause.js", "script_type": "js"}]},
      {"name": "b", "components": [{"type": "script", "path": "scripts/pause.js", "script_type": "js"}]}]})");
  package.Set("scripts/pause.js", "var pauseLog = pauseLog || []; ({ OnApplicationPause: function(m) { pauseLog.push(this.gameObject.getId() + ':' + typeof m); } })");
  const int handle = package.MakeItem();
  ASSERT_GT(handle, 0);
  const std::vector<Entity> entities = g_context.m_scene_entities[handle];
  // An ASSERT, because entities[0] is used right below.
  ASSERT_EQ(entities.size(), 2u);
  // Only the first entity is active.
  auto state = g_context.m_state_manager->getInstance(entities[0]);
  // Both states are switched on for entity a, and b is left as loaded. An entry from b in the log
  // would mean the broadcast ignores the active state.
  g_context.m_state_manager->setActive(state, ECS_STATE_BUNDLE, true);
  g_context.m_state_manager->setActive(state, ECS_STATE_GAME_OBJECT, true);

  // Leaving pause must call no script, so the log is still empty here and the single entry found
  // later comes from the second call.
  vkSetRenderPauseState(false);
  EXPECT_EQ(EvalIn(handle, "pauseLog.join(',')").as_string(), "");
  EXPECT_FALSE(g_context.RenderPauseFlag());
  vkSetRenderPauseState(true);
  // With an entity id of 7 the log would read "7:object": one call, on the active entity, with an
  // object as its argument.
  EXPECT_EQ(EvalIn(handle, "pauseLog.join(',')").as_string(), std::to_string(entities[0].getId()) + ":object");
  EXPECT_TRUE(g_context.RenderPauseFlag());
}

TEST_F(SettingsTest, ProcessorOptionsWithoutTheProcessorAreDropped) {
  // SetUp created these three, so they are released first to reach the case without a processor.
  for (int t : {256, 8, 512}) VkAIWrapper::Instance().AIOnDemandReleaseModel(t);
  LogCapture log;
  // The setter still returns 1 although the value is dropped; the 0 from the getter and the log
  // lines are what show the drop.
  EXPECT_EQ(vkSetFaceProcessorFov(30.f), 1);
  EXPECT_EQ(vkGetFaceProcessorFov(), 0.f);
  vkSetHumanSegScene(1);
  vkSetHandDetectEveryNFramesWhenNoHand(3);
  EXPECT_TRUE(log.Has("Face Processor model is unloaded"));
  EXPECT_TRUE(log.Has("Human Processor model is unloaded"));
  EXPECT_TRUE(log.Has("Hand Processor model is unloaded"));
  EXPECT_EQ(CountCalls("VKAI_FaceProcessorSetFov") + CountCalls("VKAI_HumanProcesssorSetHumanSegScene"), 0);
}

// vkRunCache hands every run to one writer thread; teardown (JoinAll) finishes the writes.
TEST_F(SettingsTest, RunCacheWritesThroughOneWorker) {
  TempDir dir;
  const std::string cache = (dir / "disk").string();
  vkSetCacheDirectory(cache.c_str());
  // Clears the trace of the accepted directory, so the count of 0 below covers just the null and
  // empty calls.
  VKAITEST_ClearTrace();
  LogCapture log;
  vkSetCacheDirectory(nullptr);
  vkSetCacheDirectory("");
  EXPECT_EQ(ZipCache::Instance().Directory(), cache);
  EXPECT_EQ(CountCalls("VKAI_SetSerializePath"), 0);
  EXPECT_TRUE(log.Has("cache directory refused"));

  std::set<std::string> expected;
  std::vector<int> handles;
  for (int i = 0; i < 4; ++i) {
    // Sizes 20000 to 20003 and seeds 40 to 43 give four different contents, hence four different
    // file names.
    const Blob bytes = RandomBytes(20000 + size_t(i), 40 + uint32_t(i));
    expected.insert(Sha1(bytes));
    ZipWriter zip;
    zip.Add("e" + std::to_string(i), bytes, {});
    handles.push_back(g_context.AllocRawItemHandle(
        std::make_shared<CRawItem>(std::make_shared<CVeraRUD::CZipFile>(std::make_shared<Blob>(zip.Finish())))));
    vkRunCache();
    // The bound is "at most one", not "exactly one", since the worker may already have finished
    // when the count is read.
    EXPECT_LE(ZipCache::Instance().RunningThreads(), 1u);
  }
  // The files are written on the worker thread, so the directory may be listed only after this
  // join.
  ZipCache::Instance().JoinAll();
  EXPECT_EQ(ZipCache::Instance().RunningThreads(), 0u);
  std::set<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(cache)) written.insert(e.path().filename().string());
  // Comparing whole sets catches a missing entry as well as a stray file left in the directory.
  EXPECT_EQ(written, expected);
  for (int h : handles) g_context.m_items[size_t(h)].reset();
}

}  // namespace
}  // namespace kelo::test
