#include "support/example_package.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/zip_writer.h"

namespace kelo::test {

std::vector<unsigned char> ExamplePackage(const std::string& item) {
  ZipWriter zip;
  const std::filesystem::path root = std::filesystem::path(KELO_EXAMPLES_SOURCE) / "items" / item;
  for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
    if (!file.is_regular_file()) continue;
    std::ifstream bytes(file.path(), std::ios::binary);
    zip.Add(std::filesystem::relative(file.path(), root).generic_string(),
            std::string(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>()));
  }
  return zip.Finish();
}

}  // namespace kelo::test
