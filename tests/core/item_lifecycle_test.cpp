#include "core/api/kelo_c_api.h"
#include "core/api/kelo_query_api.h"
#include "core/api/kelo_cxx_api.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/core/item_fixture.h"

namespace kelo::test {
namespace {

constexpr const char* kCounted =
    "({ n: 4, GetParam: function (k) { return this.n; }, Destroy: function () { calls.push('d'); } })";

// The render driver runs the queue at the end of its frame with the call used here.
void EndOfFrame() { g_context.DestroyPendingItems(); }

TEST_F(ItemTest, QueuedItemAnswersUntilTheNextFrame) {
  const int a = Make(kCounted);
  vkDestroyItem(a);
  vkDestroyItem(a);
  EXPECT_EQ(vkItemGetParamd(a, "n"), 4.0);
  EXPECT_EQ(Calls(), "");
  EndOfFrame();
  EXPECT_EQ(Calls(), "d");
  EXPECT_EQ(vkItemGetParamd(a, "n"), 0.0);
  EndOfFrame();  // nothing left
  EXPECT_EQ(Calls(), "d");
}

TEST_F(ItemTest, DestroyAllEmptiesTheQueue) {
  const int a = Make(kCounted);
  vkDestroyItem(a);
  vkDestroyItem(0);
  vkDestroyItem(-7);
  vkDestroyAllItems();
  EXPECT_TRUE(g_context.m_pending_destroy.empty());
  EXPECT_FALSE(g_context.m_has_pending_destroy);
  const int b = Make(kCounted);  // may reuse the slot; the old queue must not reach it
  EndOfFrame();
  EXPECT_NE(g_context.ItemAt(b), nullptr);
}

TEST_F(ItemTest, AvatarBindingRefusesADeadAvatar) {
  const int part = Make(kCounted);
  int items[] = {part};
  int contracts[] = {99};
  LogCapture log;
  EXPECT_EQ(vkAvatarBindItems(42, items, 1, contracts, 1), 0);
  EXPECT_TRUE(log.Has("vkAvatarBindItems called"));
  EXPECT_TRUE(log.Has("vkAvatarBindItems: the avatar item index is out-of-range"));
}

TEST_F(ItemTest, CameraChangeForgetsFaceSlotsAndARDataIsInert) {
  LogCapture log;
  vkOnCameraChange();
  EXPECT_TRUE(log.Has("vkOnCameraChange called"));
  EXPECT_TRUE(VkAIWrapper::Instance().FaceSlotBits().empty());
  vkLoadExtendedARData(nullptr, 0);
  char data[4] = {1, 2, 3, 4};
  vkLoadExtendedARData(data, -1);
  EXPECT_EQ(data[0], 1);
}

}  // namespace
}  // namespace kelo::test
