// Runs a fuzz target on the inputs of a corpus, then on a fixed count of inputs made from a fixed
// seed, the same on any machine however fast: byte strings of random lengths, and the corpus's
// inputs changed (bytes replaced, put in, taken out, two spliced). Each input is written to the
// work directory's "current.bin" before it runs, and the script it makes to "current.js", so the
// one a sanitizer stops the process at is there to replay with the target's replay program, and to
// keep in the corpus as that script.
//   generate <corpus dir> <seed> <inputs> <work dir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxLength = 1024;

std::vector<Bytes> ReadCorpus(const std::filesystem::path& dir) {
  std::vector<Bytes> corpus;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // the same inputs for the same seed, whatever the listing order
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return corpus;
}

class Maker {
 public:
  Maker(uint64_t seed, std::vector<Bytes> corpus) : random_(seed), corpus_(std::move(corpus)) {}

  // The corpus's inputs as they are first, then new ones.
  Bytes Next() {
    if (next_ < corpus_.size()) return corpus_[next_++];
    if (corpus_.empty() || Below(3) == 0) return Fresh();
    Bytes input = corpus_[Below(corpus_.size())];
    for (size_t changes = 1 + Below(8); changes > 0; --changes) Change(input);
    if (input.size() > kMaxLength) input.resize(kMaxLength);
    return input;
  }

 private:
  // The engine's numbers are the same in every standard library; a distribution's are not.
  size_t Below(size_t n) { return size_t(random_() % n); }
  uint8_t Byte() { return static_cast<uint8_t>(Below(256)); }

  Bytes Fresh() {
    Bytes input(16 + Below(kMaxLength - 16));
    for (uint8_t& b : input) b = Byte();
    return input;
  }

  void Change(Bytes& input) {
    const size_t at = input.empty() ? 0 : Below(input.size());
    switch (Below(4)) {
      case 0:
        if (!input.empty()) input[at] = Byte();
        break;
      case 1: input.insert(input.begin() + at, Byte()); break;
      case 2:
        if (!input.empty()) input.erase(input.begin() + at);
        break;
      default: {
        const Bytes& other = corpus_[Below(corpus_.size())];
        if (other.empty()) break;
        const size_t from = Below(other.size()), count = 1 + Below(std::min<size_t>(64, other.size() - from));
        input.insert(input.begin() + at, other.begin() + from, other.begin() + from + count);
      }
    }
  }

  std::mt19937_64 random_;
  std::vector<Bytes> corpus_;
  size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <corpus dir> <seed> <inputs> <work dir>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path work(argv[4]);
  std::filesystem::create_directories(work);
  setenv("KELO_FUZZ_SCRIPT_OUT", (work / "current.js").c_str(), 1);
  const uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  const std::vector<Bytes> corpus = ReadCorpus(argv[1]);
  const uint64_t made = std::strtoull(argv[3], nullptr, 10);
  Maker maker(seed, corpus);
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t run = 0; run < corpus.size() + made; ++run) {
    const Bytes input = maker.Next();
    {
      std::ofstream out(work / "current.bin", std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  std::printf("seed %llu: the corpus's %zu inputs and %llu made in %lld s\n", static_cast<unsigned long long>(seed),
              corpus.size(), static_cast<unsigned long long>(made), static_cast<long long>(took.count()));
  return 0;
}
