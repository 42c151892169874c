// Helpers of the package tests: temporary folders, captured log lines, files and commands.
#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "utils/log.h"

namespace kelo::test {

using Bytes = std::vector<unsigned char>;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelo-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Collects every log line (all levels) while alive.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)) {
    sink_->set_pattern("%v");
    previous_level_ = kelo::Log::Instance()->GetLogLevel();
    kelo::Log::Instance()->SetLogLevel(0);
    kelo::Log::Instance()->Current()->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = kelo::Log::Instance()->Current()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    kelo::Log::Instance()->SetLogLevel(previous_level_);
  }
  std::vector<std::string> Lines() const { return sink_->last_formatted(); }
  bool Has(const std::string& text) const {
    for (const auto& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  kelo::Log::LogLevel previous_level_;
};

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

// Text that deflates well but not trivially.
inline Bytes TextBytes(size_t size, uint32_t seed) {
  static const char* words[] = {"vertex ", "uniform ", "texture ", "mediump ", "float ", "vec4 ", "\n", "{ ", "} "};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[rng() % 9];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
  }
  out.resize(size);
  return out;
}

inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline int Run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace kelo::test
