// Reading an item's rigid-body and joint texts into records, with every fault found before
// anything reaches the world. The lines a reading writes are held until the caller knows whether
// the item is taken.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "modules/physics/engine/mmd_physics.h"

namespace kelo::physics {

inline constexpr const char kCompatibleItem[] = "compatibleMode";

class HeldLines {
 public:
  void Out(std::string line) { lines_.push_back({stdout, std::move(line)}); }
  void Err(std::string line) { lines_.push_back({stderr, std::move(line)}); }
  void Flush() {
    for (const auto& [stream, text] : lines_) std::fputs(text.c_str(), stream);
    lines_.clear();
  }

 private:
  struct Line {
    std::FILE* stream;
    std::string text;
  };
  std::vector<Line> lines_;
};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct ReadContext {
  std::string itemID;
  bool compatible = false;
  glm::mat4 initMatrix{1.0f};
  const void* owner = nullptr;  // whose the records are
};

// An item read and checked against the world as it stands, not yet in it; its lines held.
struct PreparedItem {
  ReadContext context;
  size_t brace = std::string::npos;  // of the identifier, in compatibility mode
  std::optional<glm::vec3> initPos;
  std::vector<std::shared_ptr<Json_RigidBody>> bodies;
  std::vector<std::shared_ptr<Json_Joint>> joints;
  HeldLines lines;
};

// False when the text is refused; dropped bodies (unknown compatibility codes) are no fault.
bool ReadBodies(const std::string& text, const ReadContext& c,
                std::vector<std::shared_ptr<Json_RigidBody>>& out, HeldLines& lines);

// bodiesAfter: the body list as it will stand once the item is in (compatibility-mode joints
// count positions in it, and every joint's bodies must be found in it under its item and owner).
bool ReadJoints(const std::string& text, const ReadContext& c,
                const std::vector<const Json_RigidBody*>& bodiesAfter, std::vector<std::shared_ptr<Json_Joint>>& out,
                HeldLines& lines);

}  // namespace kelo::physics
