// vkCreateItemFromPackage of a 1 MiB package: as a plain ZIP archive and as the same archive
// sealed and signed (marked envelope), each created and destroyed again per iteration; of the
// example items' packages, whose pictures are decoded and charged to them; and the script realm
// each item gets, made with all the library installs into it, with the bytes it holds.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "script/script_realm.h"
#include "core/api/kelo_package_api.h"
#include "package_sealer.h"
#include "support/example_package.h"
#include "support/zip_writer.h"
#include "utils/log.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds one archive, a small script plus 1 MiB of random data, in plain and sealed form, and
// registers the keys for the sealed one. Get constructs the pair on first use, while the argument
// for Create is evaluated, so neither the sealing nor the key set-up falls inside a timed loop.
// Create then times item creation from whichever bytes it receives and destroys the items off the
// clock. The realm benchmark bypasses packages and makes realms directly on the shared script
// heap.
struct Packages {
  Bytes plain, sealed;
  Packages() {
    // The fixed seed gives the same data in each run.
    std::mt19937 rng(77);
    Bytes data(1 << 20);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    kelo::test::ZipWriter zip;
    zip.Add("script.js", "({ RenderNonFace: function() {} })");
    // Stored, not deflated, so the plain package stays just over 1 MiB and no time goes into
    // inflating the data.
    kelo::test::ZipWriter::Options stored;
    stored.method = kelo::test::ZipWriter::Method::kStored;
    zip.Add("data.bin", data, stored);
    plain = zip.Finish();
    const Bytes box = kelo::pack::NewSecretKey();
    Bytes secret, root;
    kelo::pack::NewSigningKey(secret, root);
    // The archive is signed first and the signed result sealed; box and root are what
    // vkSetPackageKeys gets, while the signing secret stays local.
    sealed = kelo::pack::SealEnvelope(kelo::pack::SignArchive(plain, {secret, {}}, true), box, true);
    vkSetPackageKeys(box.data(), int(box.size()), root.data(), int(root.size()), nullptr, 0);
  }
};

const Packages& Get() {
  static Packages packages;
  return packages;
}

void Create(benchmark::State& state, const Bytes& package) {
  // The caller's log level is put back at the end, also after a failed creation, since the break
  // leaves only the loop.
  const int level = vkGetLogLevel();
  vkSetLogLevel(4);
  vkSetup(nullptr, 0, nullptr);
  for (auto _ : state) {
    const int handle = vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
    if (handle < 1) {
      state.SkipWithError("not created");
      break;
    }
    // Only creation is timed, and destroying here keeps items from piling up across iterations.
    state.PauseTiming();
    vkDestroyAllItems();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(package.size()));
  vkSetLogLevel(level);
}

void BM_CreateItemPlain1MiB(benchmark::State& state) { Create(state, Get().plain); }

void BM_ItemScriptRealm(benchmark::State& state) {
  vkSetup(nullptr, 0, nullptr);
  duk_context* heap = g_context.m_jscontext.get();
  uint64_t bytes = 0;
  for (auto _ : state) {
    std::shared_ptr<kelo::ScriptRealm> realm = g_context.MakeItemRealm(nullptr, nullptr);
    if (!realm) {
      state.SkipWithError("no realm");
      break;
    }
    state.PauseTiming();
    // Read while the realm is alive, because the id comes from it; the counter reports the last
    // iteration's figure.
    bytes = kelo::HeapStateOf(heap)->memory().RealmBytes(realm->id());
    realm.reset();
    // Collecting after the reset, off the clock, keeps one realm's garbage from weighing on the
    // next timed creation.
    duk_gc(heap, 0);
    state.ResumeTiming();
  }
  state.counters["realm_bytes"] = static_cast<double>(bytes);
}
void BM_CreateItemEnvelope1MiB(benchmark::State& state) { Create(state, Get().sealed); }

void BM_CreateExampleItem(benchmark::State& state, const char* example) {
  // The library may call this function several times while it settles the iteration count, so each
  // example is packed once and kept by name.
  static std::map<std::string, Bytes> packages;
  Bytes& package = packages[example];
  if (package.empty()) package = kelo::test::ExamplePackage(example);
  Create(state, package);
}

}  // namespace

BENCHMARK(BM_CreateItemPlain1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemScriptRealm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateItemEnvelope1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateExampleItem, beauty, "beauty")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateExampleItem, makeup, "makeup")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateExampleItem, face_edit, "face_edit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateExampleItem, color_filter, "color_filter")->Unit(benchmark::kMillisecond);
