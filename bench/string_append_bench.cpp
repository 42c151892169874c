// Building a string by appending 16-byte pieces, each step interning a longer string, on the
// library's engine and on a second copy of it built with the engine's stock string hash, loaded
// beside it: one run gives both, on the same allocator, settled before either is timed.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <iterator>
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

const Engine& LibraryEngine() {
  static const Engine engine{&duk_create_heap, &duk_destroy_heap, &duk_eval_raw, &duk_get_int, &duk_pop};
  return engine;
}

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

// Kilobytes the string reaches.
constexpr int kAppendSizes[] = {32, 80, 160, 320};

std::string AppendScript(int bytes) {
  return "(function (n) { var piece = '0123456789abcdef', s = '';"
         " while (s.length < n) s += piece; return s.length; })(" +
         std::to_string(bytes) + ")";
}

// One heap of an engine, on the library's allocator.
class Heap {
 public:
  explicit Heap(const Engine& engine)
      : m_engine(engine),
        m_memory(kelo::kMaxRealmScriptBytes, kelo::kMaxScriptHeapBytes),
        m_ctx(engine.create_heap(kelo::ScriptMemory::Alloc, kelo::ScriptMemory::Realloc, kelo::ScriptMemory::Free,
                                 &m_memory, nullptr)) {}
  ~Heap() { m_engine.destroy_heap(m_ctx); }
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // Whether the script built its string to the length asked.
  bool Append(const std::string& script, int bytes) {
    const bool built =
        m_engine.eval_raw(m_ctx, script.c_str(), 0, kEvalFlags) == 0 && m_engine.get_int(m_ctx, -1) >= bytes;
    m_engine.pop(m_ctx);
    return built;
  }

 private:
  const Engine& m_engine;
  kelo::ScriptMemory m_memory;
  duk_context* m_ctx;
};

// The allocator raises its thresholds for mapping a block of its own and for handing memory back
// to the system as it frees larger blocks, and these strings pass its first ones: whichever engine
// ran first would pay page faults for long strings that the other does not.  Each engine builds the
// longest string once before either is timed, so that both meet the allocator settled.
void SettleAllocator() {
  static const bool settled = [] {
    const int bytes = kAppendSizes[std::size(kAppendSizes) - 1] << 10;
    const std::string script = AppendScript(bytes);
    for (const Engine* engine : {&LibraryEngine(), StockHashEngine()})
      if (engine) Heap(*engine).Append(script, bytes);
    return true;
  }();
  (void)settled;
}

void RunAppend(benchmark::State& state, const Engine* engine) {
  if (!engine) {
    state.SkipWithError("engine not loaded");
    return;
  }
  SettleAllocator();
  const int bytes = static_cast<int>(state.range(0)) << 10;
  const std::string script = AppendScript(bytes);
  Heap heap(*engine);
  for (auto _ : state) {
    if (!heap.Append(script, bytes)) {
      state.SkipWithError("the script failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{bytes});
}

void BM_StringAppend_LibraryHash(benchmark::State& state) { RunAppend(state, &LibraryEngine()); }
void BM_StringAppend_StockHash(benchmark::State& state) { RunAppend(state, StockHashEngine()); }

void AppendSizes(benchmark::internal::Benchmark* b) {
  for (int kilobytes : kAppendSizes) b->Arg(kilobytes);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_StringAppend_LibraryHash)->Apply(AppendSizes);
BENCHMARK(BM_StringAppend_StockHash)->Apply(AppendSizes);

}  // namespace
