#include "support/example_package.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/zip_writer.h"

namespace kelo::test {

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> PackFolder(const fs::path& root) {
  ZipWriter zip;
  for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
    if (!file.is_regular_file()) continue;
    std::ifstream bytes(file.path(), std::ios::binary);
    zip.Add(std::filesystem::relative(file.path(), root).generic_string(),
            std::string(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>()));
  }
  return zip.Finish();
}

}  // namespace

std::vector<unsigned char> ExamplePackage(const std::string& item) {
  return PackFolder(fs::path(KELO_EXAMPLES_SOURCE) / "items" / item);
}

std::vector<unsigned char> MadeExamplePackage(const std::string& example, const std::string& bundle,
                                              const std::function<void(const fs::path&)>& edit) {
  const fs::path source = fs::path(KELO_EXAMPLES_SOURCE) / "items" / example;
  const fs::path work = fs::temp_directory_path() / ("kelo_" + example + "_" + bundle + "_" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  if (fs::exists(source / bundle)) fs::copy(source / bundle, work, fs::copy_options::recursive);
  const std::string command = "python3 " + (source / "make_files.py").string() + " " + bundle + " " + work.string();
  if (std::system(command.c_str()) != 0) {
    fs::remove_all(work);
    throw std::runtime_error("failed: " + command);
  }
  if (edit) edit(work);
  std::vector<unsigned char> package = PackFolder(work);
  fs::remove_all(work);
  return package;
}

}  // namespace kelo::test
