/*
 * Turns example folders under KELO_EXAMPLES_SOURCE/items into ZIP packages held in memory, leaving
 * the archiving to the ZIP helpers.
 */
#include "support/example_package.h"

#include <filesystem>
#include <stdexcept>

#include "support/zip_writer.h"

namespace kelo::test {

namespace fs = std::filesystem;

std::vector<unsigned char> ExamplePackage(const std::string& item) {
  return ZipFolder(fs::path(KELO_EXAMPLES_SOURCE) / "items" / item);
}

std::vector<unsigned char> StoredExamplePackage(const std::string& item) {
  return ZipFolder(fs::path(KELO_EXAMPLES_SOURCE) / "items" / item, {ZipWriter::Method::kStored});
}

std::vector<unsigned char> MadeExamplePackage(const std::string& example, const std::string& bundle,
                                              const std::function<void(const fs::path&)>& edit) {
  // The script lies beside the bundle folder, not in it: example "a" with bundle "b" uses
  // a/make_files.py and a/b.
  const fs::path source = fs::path(KELO_EXAMPLES_SOURCE) / "items" / example;
  std::vector<unsigned char> package = ZipFolderCompletedBy(source / bundle, source / "make_files.py", bundle, edit);
  // An empty result means the making failed; throwing stops the caller from loading it as a
  // package.
  if (package.empty()) throw std::runtime_error("failed: making " + example + "/" + bundle);
  return package;
}

}  // namespace kelo::test
