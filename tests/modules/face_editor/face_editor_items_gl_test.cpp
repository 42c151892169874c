// The global face editor of the script functions is each item's own: another item's
// CreateFaceEditor, DestoryFaceEditor and settings leave it as it was, it goes with its item, and an
// item cannot set the tracker's face count, which is the host's.
#include <gtest/gtest.h>

#include <string>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "modules/face_editor/face_editor.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using FaceEditorItems = IsolationTest;

VEZedovav* EditorOf(int item) { return GlobalFaceEditor(g_context.ItemAt(item).get()); }

TEST_P(FaceEditorItems, EachItemsEditorIsItsOwnAndGoesWithIt) {
  const int a = CreateItem({{"script.js", "Vantelisk.CreateFaceEditor(4, 3); Vantelisk.FaceSetRatio(0.5); ({})"}});
  ASSERT_GT(a, 0);
  VEZedovav* const made = EditorOf(a);
  ASSERT_NE(made, nullptr);
  const int b = CreateItem({{"script.js",
                             "Vantelisk.CreateFaceEditor(6, 6); Vantelisk.FaceSetRatio(2.0);"
                             "Vantelisk.DestoryFaceEditor(); Vantelisk.CreateFaceEditor(5, 5); ({})"}});
  ASSERT_GT(b, 0);
  EXPECT_EQ(EditorOf(a), made);
  EXPECT_EQ(made->width_nums, 4);
  EXPECT_EQ(made->ratio, 0.5f);
  ASSERT_NE(EditorOf(b), nullptr);
  EXPECT_EQ(EditorOf(b)->width_nums, 5);
  EXPECT_EQ(GlobalFaceEditor(nullptr), nullptr);  // the library's realm made none

  vkDestroyItem(b);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_EQ(EditorOf(a), made);
  vkDestroyItem(a);
  EXPECT_TRUE(NoItemFrameIsRight());
  EXPECT_TRUE(InvertingItemIsRight());
}

TEST_P(FaceEditorItems, AnItemCannotSetTheTrackersFaceCount) {
  VkAIWrapper& ai = VkAIWrapper::Instance();
  const int before = ai.GetMaxFace();
  LogCapture log;
  const int item = CreateItem(
      {{"script.js", "Vantelisk.FaceSetFaceMaxNum(" + std::to_string(before + 2) +
                         "); var e = new VEZedovav(); e.FaceSetFaceMaxNum(" + std::to_string(before + 3) + "); ({})"}});
  ASSERT_GT(item, 0);
  EXPECT_EQ(ai.GetMaxFace(), before);
  EXPECT_EQ(log.Count("FaceSetFaceMaxNum: refused for item"), 2u) << log.text();
}

KELO_ISOLATION_CONTEXTS(FaceEditorItems);

}  // namespace
}  // namespace kelo::test
