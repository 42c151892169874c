// Feeds every file of the given corpus folders (or files) to the fuzz entry, once each.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Collects the paths first and replays them afterwards, so a missing path ends the run with 1
// before the fuzz entry sees any input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      for (const auto& item : std::filesystem::directory_iterator(p))
        if (item.is_regular_file()) inputs.push_back(item.path());
    } else if (std::filesystem::is_regular_file(p)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
      return 1;
    }
  }
  // Finding nothing to replay is a failure, so an empty folder cannot pass unnoticed.
  if (inputs.empty()) {
    std::fprintf(stderr, "empty corpus\n");
    return 1;
  }
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    // An empty file gives size 0, possibly with a null pointer, which the entry has to accept.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
