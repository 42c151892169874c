// Mesh rendering asks for every item and draw call each frame, and the frame calls Prepare with
// nothing dirty: none of it allocates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/avatar_system.h"
#include "support/alloc_counter.h"

namespace Controller {
namespace {

struct TestEngine : Kelo::FEngine {};

TEST(AvatarItemsWarmFrame, QueriesAndACleanPrepareAllocateNothing) {
  TestEngine engine;
  FAvatarSystem sys(engine);
  const auto instance = sys.FCreate(Kelo::Entity(41));
  // Long names, so a copy could not hide in the small-string buffer.
  std::vector<std::string> drawcalls;
  for (int d = 0; d < 4; ++d) drawcalls.push_back("avatar_body_drawcall_number_" + std::to_string(d));
  for (uint32_t h = 1; h <= 30; ++h) sys.AddItem(instance, h, "avatar_item_with_a_long_name_" + std::to_string(h), drawcalls);
  sys.AddConfig(nlohmann::json::parse(R"({"mesh": {"avatar_item_with_a_long_name_[12]": "avatar_item_.*"},
      "drawcall": {"x": {"avatar_item_with_a_long_name_3": ["avatar_body_drawcall_number_0"]}}})"));
  sys.Prepare();

  int shown = 0;
  const long before = kelo::bench::CppAllocations();
  for (int frame = 0; frame < 10; ++frame) {
    sys.Prepare();
    for (uint32_t h = 1; h <= 30; ++h) {
      shown += sys.IsItemEnabled(instance, h);
      for (const std::string& d : drawcalls) shown += sys.IsDrawcallEnabled(instance, h, d);
    }
  }
  EXPECT_EQ(kelo::bench::CppAllocations() - before, 0);
  EXPECT_EQ(shown, 10 * (28 + 30 * 3));  // items 1 and 2 hidden; draw call 0 hidden on every item
}

}  // namespace
}  // namespace Controller
