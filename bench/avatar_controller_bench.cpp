// The avatar controller's parameter roads: a keyed avatar export (the global mutex, the trace
// line, the C-API table and the handle's scene and instance made current for the call) against a
// bare lock and unlock, and 10^4 script SetParam calls with a plain key, a JSON key and a key no
// table has, against the same number of calls of an empty native function. Logging runs at warn
// level, so no handler line is formatted.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include "bench/controller_session.h"
#include "bench/script_loop.h"
#include "core/api/api_avatar_call.h"

namespace {

constexpr int kCalls = 10000;

using kelo::bench::ControllerSession;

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
