#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "package_sealer.h"
#include "support/zip_writer.h"

namespace kelo::pack {

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

Bytes ZipFolder(const std::filesystem::path& dir) {
  if (!std::filesystem::is_directory(dir)) throw std::runtime_error(dir.string() + " is not a folder");
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir))
    if (item.is_regular_file()) files.push_back(item.path());
  std::sort(files.begin(), files.end());
  kelo::test::ZipWriter writer;
  for (const auto& file : files) {
    const Bytes bytes = ReadFile(file);
    writer.Add(std::filesystem::relative(file, dir).generic_string(), bytes, {});
  }
  return writer.Finish();
}

}  // namespace kelo::pack
