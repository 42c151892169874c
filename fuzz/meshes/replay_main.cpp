// Feeds every file of the given files or folders through the fuzz entry.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "mesh_fuzz_entry.h"

// Replays inputs without a fuzzing engine: each argument is taken as a folder or a single file,
// and a path that does not exist is skipped silently.
int main(int argc, char** argv) {
  MeshFuzzQuietLogs();
  int files = 0;
  auto replay = [&files](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MeshFuzzOne(bytes.data(), bytes.size());
    ++files;
  };
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      // Only direct entries are visited, so files in nested folders are neither replayed nor
      // counted.
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) replay(entry.path());
    } else if (std::filesystem::exists(arg)) {
      replay(arg);
    }
  }
  std::printf("replayed %d inputs\n", files);
  // A run that replayed nothing fails, so a mistyped path does not pass as success.
  return files > 0 ? 0 : 1;
}
