// A temporary cache directory set as the host's for the life of the object, and file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/api/kelo_package_api.h"

namespace kelo::test {

class TempCacheDir {
 public:
  TempCacheDir() {
    char pattern[] = "/tmp/kelo_binary_cache_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
    vkSetCacheDirectory(path_.c_str());
  }
  // The host's setting cannot be cleared; the next fixture sets its own.
  ~TempCacheDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& key) const { return path_ + "/" + key + ".bin"; }

 private:
  std::string path_;
};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kelo::test
