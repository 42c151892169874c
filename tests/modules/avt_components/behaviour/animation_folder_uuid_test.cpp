// Folder bundles take their UUIDs from the controller's counter, whose first value is 100000. Its
// own process, so no other component has drawn from the counter before.
#include <gtest/gtest.h>

#include "core/raw_item.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

TEST(AnimationFolderBundle, TakesTheNextControllerUUID) {
  auto item = std::make_shared<CRawItem>(test::FixtureArchive());
  const auto first = MakeGLReleasable<AnimationComponent>(item.get(), "animation", "body", false);
  const auto second = MakeGLReleasable<AnimationComponent>(item.get(), "animation", "gesture", true);
  EXPECT_EQ(first->m_uuid, 100000);
  EXPECT_EQ(first->state_name, "state_100000");
  EXPECT_EQ(first->param_name, "param_100000");
  EXPECT_FALSE(first->trigger_animation);
  EXPECT_EQ(second->m_uuid, 100001);
  EXPECT_EQ(second->state_name, "state_100001");
}

}  // namespace
}  // namespace Controller
