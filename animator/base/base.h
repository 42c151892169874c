// The root of every animation-library object: an identifier drawn at construction, and the two
// debug dumps every class answers with the same keys (a rapidjson value built in the caller's
// document, and an nlohmann value). A derived dump puts its base's dump first, under the base
// class's name.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "animator/base/enums.h"

namespace animator {

class Base {
 public:
  Base();
  // A copy is a new object: it draws its own identifier.
  Base(const Base&);
  Base& operator=(const Base&) { return *this; }
  virtual ~Base() = default;

  // {"uid": decimal string}; the level is passed down by derived dumps and changes nothing.
  virtual rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level);
  // {"uid": number}
  virtual nlohmann::json PrintSelf(DetailLevel level);

  uint32_t uid;
};

}  // namespace animator
