// Script host call costs: native functions and methods called from script, script methods called
// from native code, and pushing a native object the heap already knows (which must not allocate).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/script_loop.h"
#include "support/alloc_counter.h"
#include "script/dukglue/dukglue.h"
#include "script/script_realm.h"
#include "script/source_view.h"

namespace {

std::atomic<long> g_engine_allocs{0};

void* CountingAlloc(void*, duk_size_t size) {
  ++g_engine_allocs;
  return std::malloc(size);
}
void* CountingRealloc(void*, void* ptr, duk_size_t size) {
  ++g_engine_allocs;
  return std::realloc(ptr, size);
}
void CountingFree(void*, void* ptr) { std::free(ptr); }

// A heap whose every engine allocation is counted.
struct BenchHeap {
  BenchHeap() : ctx(duk_create_heap(CountingAlloc, CountingRealloc, CountingFree, nullptr, nullptr)) {}
  ~BenchHeap() { duk_destroy_heap(ctx); }
  duk_context* ctx;
};

struct Target {
  void clear(unsigned int mask) { last = mask; }
  void sum(std::vector<float> values) {
    total = 0;
    for (float v : values) total += v;
  }
  unsigned int last = 0;
  float total = 0;
};

int Echo(DukValue::jscontext ctx) {
  duk_dup(ctx, 0);
  return 1;
}

constexpr int kCallsPerIteration = 1000;

void RunLoop(benchmark::State& state, duk_context* ctx, const char* body) {
  kelo::bench::RunScriptLoop(state, ctx, body, kCallsPerIteration);
}

// Baseline: a script function called from script.
void BM_ScriptFunctionFromScript(benchmark::State& state) {
  BenchHeap heap;
  dukglue_peval<void>(heap.ctx, "function echo(v) { return v; }");
  RunLoop(state, heap.ctx, "echo(i);");
}
BENCHMARK(BM_ScriptFunctionFromScript);

// Runs `call` kCallsPerIteration times in a loop of the realm in force on ctx, per iteration.
void RunCallLoop(benchmark::State& state, duk_context* ctx, const std::string& call) {
  dukglue_peval<void>(ctx, ("function benchLoop() { for (var i = 0; i < " + std::to_string(kCallsPerIteration) +
                            "; ++i) " + call + "; }").c_str());
  duk_push_global_object(ctx);
  DukValue global = DukValue::take_from_stack(ctx, -1);
  for (auto _ : state) dukglue_pcall_method<DukValue>(ctx, global, "benchLoop");
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

// The same on the library's heap in an item's realm, and with the function made in another item's
// realm, which each call enters and leaves.
void RunRealmLoop(benchmark::State& state, bool other_realm) {
  DukValue::jscontext heap;
  std::shared_ptr<kelo::ScriptRealm> caller = kelo::ScriptRealm::Make(heap.get());
  std::shared_ptr<kelo::ScriptRealm> callee = kelo::ScriptRealm::Make(heap.get());
  duk_context* maker = (other_realm ? callee : caller)->context();
  dukglue_peval<void>(maker, "var echo = function (v) { return [v].length; };");
  if (other_realm) {
    duk_get_global_string(maker, "echo");
    duk_xmove_top(caller->context(), maker, 1);
    duk_put_global_string(caller->context(), "echo");
  }
  // The loop runs in the caller's realm, on its thread.
  RunCallLoop(state, caller->context(), "echo(i)");
  caller.reset();
  callee.reset();
  heap.finish();
}

void BM_ScriptFunctionInItsRealm(benchmark::State& state) { RunRealmLoop(state, false); }
BENCHMARK(BM_ScriptFunctionInItsRealm);

void BM_ScriptFunctionFromAnotherRealm(benchmark::State& state) { RunRealmLoop(state, true); }
BENCHMARK(BM_ScriptFunctionFromAnotherRealm);

// Calls through the view of another item's object (script/source_view.h): a method of its own
// (the maker's script function, on the maker's object), and the caller's own built-in over what it
// reads through the view (the maker's built-ins do not cross).
void RunViewLoop(benchmark::State& state, const char* call) {
  DukValue::jscontext heap;
  std::shared_ptr<kelo::ScriptRealm> caller = kelo::ScriptRealm::Make(heap.get());
  std::shared_ptr<kelo::ScriptRealm> maker = kelo::ScriptRealm::Make(heap.get());
  duk_context* ctx = caller->context();
  {
    duk_context* made = maker->context();
    duk_peval_string(made, "({ list: [1, 2], echo: function (v) { return v; } })");
    const DukValue source = DukValue::take_from_stack(made, -1);
    const DukValue view = kelo::SourceViewFor(ctx, 1, source);
    view.push();
    duk_xmove_top(ctx, view.context(), 1);
    duk_put_global_string(ctx, "src");
  }
  RunCallLoop(state, ctx, call);
  caller.reset();
  maker.reset();
  heap.finish();
}

void BM_ScriptMethodThroughAView(benchmark::State& state) { RunViewLoop(state, "src.echo(i)"); }
BENCHMARK(BM_ScriptMethodThroughAView);

void BM_OwnNativeOverAView(benchmark::State& state) { RunViewLoop(state, "Array.prototype.indexOf.call(src.list, i)"); }
BENCHMARK(BM_OwnNativeOverAView);

void BM_NativeFunctionFromScript(benchmark::State& state) {
  BenchHeap heap;
  DukValue global = dukglue_peval<DukValue>(heap.ctx, "this");
  global["echo"] = Echo;
  RunLoop(state, heap.ctx, "echo(i);");
}
BENCHMARK(BM_NativeFunctionFromScript);

// Runs statement `calls` times per iteration, after the setup script, on a heap whose global "gl"
// is a Target with the method bound under name.
template <typename Method>
void RunTargetLoop(benchmark::State& state, Method method, const char* name, const char* setup, const char* statement,
                   int calls) {
  BenchHeap heap;
  static Target target;
  dukglue_register_method(heap.ctx, method, name);
  dukglue_register_global(heap.ctx, &target, "gl");
  dukglue_peval<void>(heap.ctx, setup);
  kelo::bench::RunScriptLoop(state, heap.ctx, statement, calls);
}

// A bound method with the class check of `this` and a typed argument.
void BM_NativeMethodFromScript(benchmark::State& state) {
  RunTargetLoop(state, &Target::clear, "clear", "", "gl.clear(i);", kCallsPerIteration);
}
BENCHMARK(BM_NativeMethodFromScript);

// Bytecode alone: arithmetic and the object property and array element reads and writes every
// item script makes.
void BM_ScriptBytecode(benchmark::State& state) {
  BenchHeap heap;
  dukglue_peval<void>(heap.ctx,
                      "var data = []; for (var k = 0; k < 256; ++k) data.push(k); var acc = { sum: 0, n: 0 };");
  RunLoop(state, heap.ctx,
          "var v = data[i & 255] * 3 + 1; acc.sum = (acc.sum + v) % 65536; data[(i * 7) & 255] = v & 255; acc.n++;");
}
BENCHMARK(BM_ScriptBytecode);

// A native method reading a script array of 1000 numbers element by element, as the library's
// functions read the arrays scripts hand them; one item is one array read.
void BM_NativeReadsScriptArray(benchmark::State& state) {
  RunTargetLoop(state, &Target::sum, "sum", "var values = []; for (var k = 0; k < 1000; ++k) values.push(k * 0.5);",
                "gl.sum(values);", 10);
}
BENCHMARK(BM_NativeReadsScriptArray);

// Baseline: the engine's own protected method call, without the binding.
void BM_RawPcallMethod(benchmark::State& state) {
  BenchHeap heap;
  duk_context* ctx = heap.ctx;
  dukglue_peval<void>(ctx, "var item = { Render: function(a) { return a; } };");
  duk_get_global_string(ctx, "item");
  for (auto _ : state) {
    duk_get_prop_string(ctx, -1, "Render");
    duk_dup(ctx, -2);
    duk_push_int(ctx, 1);
    duk_pcall_method(ctx, 1);
    duk_pop(ctx);
  }
  duk_pop(ctx);
}
BENCHMARK(BM_RawPcallMethod);

void BM_ScriptMethodFromNative(benchmark::State& state) {
  BenchHeap heap;
  DukValue item = dukglue_peval<DukValue>(heap.ctx, "({ Render: function(a) { return a; } })");
  for (auto _ : state) benchmark::DoNotOptimize(dukglue_pcall_method<DukValue>(heap.ctx, item, "Render", 1));
}
BENCHMARK(BM_ScriptMethodFromNative);

// Pushing a native object already in the reference table: a map hit and an array read.
void BM_PushKnownNativeObject(benchmark::State& state) {
  BenchHeap heap;
  duk_context* ctx = heap.ctx;
  static Target target;
  dukglue_register_method(ctx, &Target::clear, "clear");
  dukglue::types::DukType<Target*>::push(ctx, &target);
  duk_pop(ctx);
  const long cpp_before = kelo::bench::CppAllocations();
  const long engine_before = g_engine_allocs.load();
  for (auto _ : state) {
    dukglue::types::DukType<Target*>::push(ctx, &target);
    duk_pop(ctx);
  }
  const double pushes = static_cast<double>(state.iterations());
  state.counters["cpp_allocs_per_push"] = static_cast<double>(kelo::bench::CppAllocations() - cpp_before) / pushes;
  state.counters["engine_allocs_per_push"] = static_cast<double>(g_engine_allocs.load() - engine_before) / pushes;
}
BENCHMARK(BM_PushKnownNativeObject);

}  // namespace
