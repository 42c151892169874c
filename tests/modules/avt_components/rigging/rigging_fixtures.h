// Fixture files of the rigging tests (BVH texts, the controller bundle's rigging files) and a log helper.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "modules/avt_components/params/rigging_retargeter_buffer.h"

namespace kelo::test {

inline std::string ReadFixture(const std::string& path) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<char> FixtureBytes(const std::string& path) {
  const std::string text = ReadFixture(path);
  return std::vector<char>(text.begin(), text.end());
}

inline std::vector<char> Chars(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

// How often line stands in text.
inline size_t Occurrences(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// The seven rigging files, as the controller bundle's global data reads them.
inline Controller::RiggingRetargeterBuffer RiggingBuffer() {
  Controller::RiggingRetargeterBuffer b;
  b.config = FixtureBytes("rigging/config.json");
  b.internal_bonemap = FixtureBytes("rigging/internal_bonemap_A.json");
  b.internal_retarget_config = FixtureBytes("rigging/internal_retarget_config.json");
  b.default_target_retarget_config = FixtureBytes("rigging/default_target_retarget_config.json");
  b.default_target_mirror_info = FixtureBytes("rigging/default_target_mirror_info.json");
  b.default_target_twist_info = FixtureBytes("rigging/default_target_twist_info.json");
  b.default_target_twohands_gestures = FixtureBytes("rigging/default_target_twohands_gestures.json");
  return b;
}

}  // namespace kelo::test
