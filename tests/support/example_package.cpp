#include "support/example_package.h"

#include <filesystem>

#include "support/zip_writer.h"

namespace kelo::test {

std::vector<unsigned char> ExamplePackage(const std::string& item) {
  return ZipFolder(std::filesystem::path(KELO_EXAMPLES_SOURCE) / "items" / item);
}

}  // namespace kelo::test
