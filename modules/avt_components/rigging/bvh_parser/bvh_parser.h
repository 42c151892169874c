// Word-by-word reader of BVH motion text into a bvh::Bvh. Line breaks carry no meaning and
// keywords are case-sensitive whole words; every step is logged at info level and every fault at
// error level, under LOG_MODULE_AVT.
#pragma once

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "modules/avt_components/rigging/bvh_parser/bvh.h"

namespace bvh {

class Bvh_parser {
 public:
  // What a text may hold before it is refused: it comes from the host.
  static constexpr size_t kMaxTextBytes = size_t(32) << 20;
  // Joints within joints: the reader, and the walk of what it made (the joints' matrices), recurse
  // once a level, 610 bytes of stack a level on the release build, 800 under ThreadSanitizer and
  // 2,000 under AddressSanitizer (tests/modules/avt_components/rigging/bvh_parser_test.cpp): 256
  // levels take 156 KiB of the 192 KiB a host call leaves of a render thread (about 320 would fit).
  static constexpr int kMaxDepth = 256;
  static constexpr size_t kMaxJoints = 1024;
  static constexpr int kMaxChannels = 6;
  static constexpr int kMaxFrames = 100000;
  static constexpr size_t kMaxFrameEntries = size_t(1) << 23;  // frames times joints

  // 0 on success, -1 on failure (logged where found). bvh should be fresh: the reader appends,
  // and on failure it may hold what was read before the fault.
  int parse(const std::string& text, Bvh* bvh);

  static std::string vtos(const std::vector<float>& values);

 private:
  int parse_hierarchy(std::istringstream& stream);
  int parse_joint(std::istringstream& stream, const std::shared_ptr<Joint>& parent, std::shared_ptr<Joint>& parsed,
                  int depth);
  int parse_end_site(std::istringstream& stream, const std::shared_ptr<Joint>& parent, std::string& word,
                     std::vector<std::weak_ptr<Joint>>& children);
  int parse_channel_order(std::istringstream& stream, const std::shared_ptr<Joint>& joint);
  int parse_motion(std::istringstream& stream);
  bool joint_room() const;

  Bvh* bvh_ = nullptr;
  size_t text_size_ = 0;
  std::unordered_set<std::string> names_;
};

}  // namespace bvh
