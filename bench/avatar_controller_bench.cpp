// The avatar controller's parameter roads: a keyed avatar export (the global mutex, the trace
// line, the C-API table and the handle's scene and instance made current for the call) against a
// bare lock and unlock, and 10^4 script SetParam calls with a plain key, a JSON key and a key no
// table has, against the same number of calls of an empty native function. Logging runs at warn
// level, so no handler line is formatted.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include "bench/script_loop.h"
#include "core/api/api_avatar_call.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/item_packages.h"
#include "utils/log.h"

namespace {

constexpr int kCalls = 10000;

// A controller item made the way a host makes it, and everything undone afterwards.
class ControllerSession {
 public:
  ControllerSession() : level_(kelo::Log::Instance()->GetLogLevel()) {
    kelo::Log::Instance()->SetLogLevel(3);
    vkSetup(nullptr, 0, nullptr);
    item_ = kelo::test::CreateItem(
        {{"script.js", "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {} }; })()"}});
  }
  ~ControllerSession() {
    if (item_ > 0) vkDestroyItem(item_);
    g_context.DestroyPendingItems();
    Controller::ControllerManager::GetInstance().Destroy();
    kelo::Log::Instance()->SetLogLevel(level_);
  }
  bool ok() const { return Controller::ControllerManager::GetInstance().m_controller_handle != 0; }
  uint32_t instance() const {
    return Controller::ControllerManager::GetInstance().m_current_scene->instance_current->entity.getId();
  }

 private:
  int level_;
  int item_ = 0;
};

int EmptyNative(DukValue::jscontext) { return 0; }

void ScriptLoop(benchmark::State& state, const std::string& call) {
  ControllerSession session;
  if (!session.ok()) {
    state.SkipWithError("no controller");
    return;
  }
  DukValue vantelisk = g_context.m_jscontext["Vantelisk"];
  vantelisk["BenchEmptyNative"] = EmptyNative;
  kelo::bench::RunScriptLoop(state, g_context.m_jscontext.get(), call, kCalls);
}

void BM_AvatarSetParamPlainKey(benchmark::State& state) {
  ScriptLoop(state, "Vantelisk.ControllerSetParam(0, 'hide_neck', 1);");
}
BENCHMARK(BM_AvatarSetParamPlainKey)->Unit(benchmark::kMicrosecond);

void BM_AvatarSetParamJsonKey(benchmark::State& state) {
  ScriptLoop(state, "Vantelisk.ControllerSetParam(0, '{\"name\": \"hide_neck\", \"part\": 1}', 1);");
}
BENCHMARK(BM_AvatarSetParamJsonKey)->Unit(benchmark::kMicrosecond);

void BM_AvatarSetParamUnknownKey(benchmark::State& state) {
  ScriptLoop(state, "Vantelisk.ControllerSetParam(0, 'no_such_parameter', 1);");
}
BENCHMARK(BM_AvatarSetParamUnknownKey)->Unit(benchmark::kMicrosecond);

// Baseline: an empty native function called from script with the same arguments.
void BM_AvatarEmptyNativeCall(benchmark::State& state) {
  ScriptLoop(state, "Vantelisk.BenchEmptyNative(0, 'hide_neck', 1);");
}
BENCHMARK(BM_AvatarEmptyNativeCall)->Unit(benchmark::kMicrosecond);

void BM_AvatarKeyedInstanceExport(benchmark::State& state) {
  ControllerSession session;
  if (!session.ok()) {
    state.SkipWithError("no controller");
    return;
  }
  const uint32_t instance = session.instance();
  for (auto _ : state)
    benchmark::DoNotOptimize(kelo::avatar_api::InstanceParamCall("vkEnableInstanceHideNeck", instance, {1.0f}));
}
BENCHMARK(BM_AvatarKeyedInstanceExport);

// Baseline: the global mutex taken and given back.
void BM_AvatarBareLockUnlock(benchmark::State& state) {
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AvatarBareLockUnlock);

}  // namespace
