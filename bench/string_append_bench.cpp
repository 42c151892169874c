// Building a string by appending 16-byte pieces, each step interning a longer string, on the
// library's engine and on a second copy of it built with the engine's stock string hash, loaded
// beside it: one run gives both, on the same allocator.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "duktape.h"
#include "script/script_memory.h"
#include "utils/count_limits.h"

namespace {

// The few engine entry points the benchmark calls.
struct Engine {
  decltype(&duk_create_heap) create_heap = nullptr;
  decltype(&duk_destroy_heap) destroy_heap = nullptr;
  decltype(&duk_eval_raw) eval_raw = nullptr;
  decltype(&duk_get_int) get_int = nullptr;
  decltype(&duk_pop) pop = nullptr;
};

Engine LibraryEngine() { return {&duk_create_heap, &duk_destroy_heap, &duk_eval_raw, &duk_get_int, &duk_pop}; }

template <typename F>
bool Resolve(void* module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(module, name));
  return fn != nullptr;
}

// The stock-hash engine, loaded once; its symbols stay its own (RTLD_LOCAL).
const Engine* StockHashEngine() {
  static const Engine engine = [] {
    Engine e;
    void* module = dlopen(KELO_STOCK_HASH_ENGINE, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      std::fprintf(stderr, "no stock-hash engine: %s\n", dlerror());
      return e;
    }
    if (!Resolve(module, "duk_create_heap", e.create_heap) || !Resolve(module, "duk_destroy_heap", e.destroy_heap) ||
        !Resolve(module, "duk_eval_raw", e.eval_raw) || !Resolve(module, "duk_get_int", e.get_int) ||
        !Resolve(module, "duk_pop", e.pop))
      e.create_heap = nullptr;
    return e;
  }();
  return engine.create_heap ? &engine : nullptr;
}

constexpr duk_uint_t kEvalFlags =
    DUK_COMPILE_EVAL | DUK_COMPILE_SAFE | DUK_COMPILE_NOSOURCE | DUK_COMPILE_STRLEN | DUK_COMPILE_NOFILENAME;

void RunAppend(benchmark::State& state, const Engine* engine) {
  if (!engine) {
    state.SkipWithError("engine not loaded");
    return;
  }
  const int bytes = static_cast<int>(state.range(0)) << 10;
  const std::string script = "(function (n) { var piece = '0123456789abcdef', s = '';"
                             " while (s.length < n) s += piece; return s.length; })(" +
                             std::to_string(bytes) + ")";
  kelo::ScriptMemory memory(kelo::kMaxRealmScriptBytes, kelo::kMaxScriptHeapBytes);
  duk_context* ctx = engine->create_heap(kelo::ScriptMemory::Alloc, kelo::ScriptMemory::Realloc,
                                         kelo::ScriptMemory::Free, &memory, nullptr);
  for (auto _ : state) {
    if (engine->eval_raw(ctx, script.c_str(), 0, kEvalFlags) != 0 || engine->get_int(ctx, -1) < bytes) {
      state.SkipWithError("the script failed");
      break;
    }
    engine->pop(ctx);
  }
  engine->destroy_heap(ctx);
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
}

void BM_StringAppend_LibraryHash(benchmark::State& state) {
  static const Engine engine = LibraryEngine();
  RunAppend(state, &engine);
}
void BM_StringAppend_StockHash(benchmark::State& state) { RunAppend(state, StockHashEngine()); }

// Kilobytes the string reaches.
#define KELO_APPEND_SIZES Arg(32)->Arg(80)->Arg(160)->Arg(320)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_StringAppend_LibraryHash)->KELO_APPEND_SIZES;
BENCHMARK(BM_StringAppend_StockHash)->KELO_APPEND_SIZES;
#undef KELO_APPEND_SIZES

}  // namespace
