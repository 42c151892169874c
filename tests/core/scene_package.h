// Item packages for scene tests: a source tree under tests/fixtures/ (scenes/ by default) packed
// into an in-memory archive, plus entries the test adds or replaces, made into an item on g_context.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/item_create.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "tests/support/zip_writer.h"

namespace kelo::test {

class ScenePackage {
 public:
  ScenePackage() = default;
  explicit ScenePackage(const std::string& tree)
      : ScenePackage(FromDirectory(std::filesystem::path(KELO_FIXTURES_DIR) / "scenes" / tree)) {}

  // Every file under root, named by its path below it.
  static ScenePackage FromDirectory(const std::filesystem::path& root) {
    ScenePackage package;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path(), std::ios::binary);
      package.entries_[std::filesystem::relative(file.path(), root).generic_string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return package;
  }

  ScenePackage& Set(const std::string& name, std::string bytes) {
    entries_[name] = std::move(bytes);
    return *this;
  }
  ScenePackage& Remove(const std::string& name) {
    entries_.erase(name);
    return *this;
  }
  ScenePackage& SetFloats(const std::string& name, const std::vector<float>& values) {
    std::string bytes(values.size() * sizeof(float), '\0');
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return Set(name, std::move(bytes));
  }
  const std::string& Get(const std::string& name) const { return entries_.at(name); }

  std::shared_ptr<CVeraRUD::CZipFile> Archive() const {
    ZipWriter zip;
    for (const auto& [name, bytes] : entries_) zip.Add(name, bytes);
    return std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish()));
  }

  // An item made by the locked step of item creation, as hosts make it: the script object from
  // "script.js" (an empty object when the package has none), then the scene and its awake step.
  int MakeItem() const {
    auto item = std::make_shared<CRawItem>(Archive());
    return entries_.count("script.js") ? CreateItemLocked(item, {}) : CreateItemLocked(item, {}, "({})");
  }

 private:
  std::map<std::string, std::string> entries_;
};

inline std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace kelo::test
