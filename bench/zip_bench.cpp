// Opening a 50 MiB package of 1000 entries and reading every entry, beside `unzip -p` of the same
// archive to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "support/zip_writer.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds the archive on disk and owns its temporary directory. `uncompressed` sums the entry sizes
// as they are generated, and the reading benchmark checks its own total against it.
struct BenchArchive {
  std::filesystem::path path;
  uint64_t uncompressed = 0;
  uint64_t archive_size = 0;

  BenchArchive() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string that ends with
    // them.
    std::string dir = (std::filesystem::temp_directory_path() / "kelo-zip-bench-XXXXXX").string();
    path = std::filesystem::path(mkdtemp(dir.data())) / "package.zip";
    // The fixed seed gives the same entries on each run, so timings from different runs measure
    // the same data.
    std::mt19937 rng(1234);
    static const char* words[] = {"precision ", "mediump ", "float ", "uniform ", "sampler2D ", "vec2 ", "vec4 ",
                                  "texture2D(", ");\n", "gl_FragColor ", "= ", "* ", "0.5 ", "1.0 ", "{\n", "}\n"};
    kelo::test::ZipWriter writer;
    for (int i = 0; i < 1000; ++i) {
      Bytes bytes;
      kelo::test::ZipWriter::Options options;
      // Even entries give 500 * 60 KiB, about 29 MiB stored. Odd ones give 500 * 205 KiB, about
      // 100 MiB of text, which at 5:1 adds some 20 MiB and brings the archive near 50 MiB.
      if (i % 2 == 0) {  // image-like: incompressible, stored
        bytes.resize(60 * 1024);
        for (auto& b : bytes) b = static_cast<unsigned char>(rng());
        options.method = kelo::test::ZipWriter::Method::kStored;
      } else {  // shader and JSON-like text, deflated about 5:1
        // The last word can run a few bytes past 205 KiB, which is why the real size is summed
        // below and not a constant.
        while (bytes.size() < 205 * 1024) {
          const char* w = words[rng() % 16];
          bytes.insert(bytes.end(), w, w + std::char_traits<char>::length(w));
          if (rng() % 4 == 0) bytes.push_back(static_cast<unsigned char>('a' + rng() % 26));
        }
      }
      uncompressed += bytes.size();
      writer.Add("assets/Entry_" + std::to_string(i) + (i % 2 ? ".glsl" : ".png"), bytes, options);
    }
    const Bytes archive = writer.Finish();
    archive_size = archive.size();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
  }
  ~BenchArchive() { std::filesystem::remove_all(path.parent_path()); }
};

// The archive is built on the first call and removed at process exit. Benchmarks call this before
// their timed loop so that building it is not measured.
const BenchArchive& Archive() {
  static BenchArchive archive;
  return archive;
}

// Throughput counts uncompressed bytes for both benchmarks, so their rates can be compared
// directly.
void Report(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Archive().uncompressed));
  state.counters["archive_MiB"] = double(Archive().archive_size) / (1 << 20);
  state.counters["entries_MiB"] = double(Archive().uncompressed) / (1 << 20);
}

void BM_ZipOpenAndReadAll(benchmark::State& state) {
  const auto& archive = Archive();
  for (auto _ : state) {
    // Reading the file is part of the timed work, because the unzip command also reads it from
    // disk on each iteration.
    std::ifstream in(archive.path, std::ios::binary);
    auto bytes = std::make_shared<Bytes>(archive.archive_size);
    in.read(reinterpret_cast<char*>(bytes->data()), std::streamsize(bytes->size()));
    CVeraRUD::CZipFile zip(bytes);
    // Gives up the local reference before any entry is read, so the reads below depend on what
    // `zip` holds and not on this variable.
    bytes.reset();
    uint64_t total = 0;
    for (const auto& name : zip.AllFileNames()) {
      // Argument 0 reads through the returned value, argument 1 through a zipWrapper filled by the
      // call.
      if (state.range(0) == 0) {
        total += zip.ReadAll(name).size();
      } else {
        zipWrapper view;
        zip.ReadAll(name, view);
        total += view.size();
      }
    }
    if (total != archive.uncompressed) state.SkipWithError("entries did not read back");
    benchmark::DoNotOptimize(total);
  }
  Report(state);
}
BENCHMARK(BM_ZipOpenAndReadAll)->ArgName("view")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipPipeToDevNull(benchmark::State& state) {
  const std::string command = "unzip -p '" + Archive().path.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  Report(state);
}
// The work happens in a child process, whose CPU time is not this process's own, so wall time is
// the figure to compare. It includes starting the shell and unzip.
BENCHMARK(BM_UnzipPipeToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
