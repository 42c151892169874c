// The ordinary items of the current scene through the controller: OnUpdate for each, then their
// RenderNonFace passes named "500_" + (position + 33) or by their Preprocess, sorted byte-wise;
// entries that name no item are skipped, and one item's script error costs only that item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/support/shared_script_global.h"

namespace kelo::test {
namespace {

// Every call of the items lands in the script global CallLog as "<id>:<what>", the last frame
// object in CallLog.frame.
std::string Recorder(const std::string& id, const std::string& preprocess = "") {
  return "(function () { var id = '" + id +
         "'; return {\n"
         "  OnUpdate: function (u) { CallLog.push(id + ':OnUpdate' + (Object.keys(u).length ? '+' : '')); },\n" +
         (preprocess.empty()
              ? ""
              : "  Preprocess: function (u) { CallLog.push(id + ':Preprocess'); " + preprocess + " },\n") +
         "  RenderNonFace: function (f) { CallLog.push(id + ':' + f.pass); CallLog.frame = f; } }; })()";
}

class OrdinaryItems : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_GE(MakeController(), 1);
    Eval("CallLog = [];");
  }
  void TearDown() override {
    g_context.g_image_w = saved_w_;
    g_context.g_image_h = saved_h_;
    ControllerTest::TearDown();
  }
  int Item(const std::string& id, const std::string& preprocess = "") {
    const int handle = MakeItem(Recorder(id, preprocess));
    EXPECT_GT(handle, 0);
    return handle;
  }
  // One frame's calls, in the frame driver's order, and what they logged.
  std::string Frame(int frame_id = 1, int faces = 0, float focal = 1.0f) {
    Eval("CallLog.length = 0;");
    ShareScriptGlobal("CallLog");
    EXPECT_TRUE(Manager().KeloBundlesOnUpdate());
    EXPECT_TRUE(Manager().KeloBundlesRenderNonFace(frame_id, faces, focal));
    return Eval("CallLog.join(' ')").as_string();
  }

  const int saved_w_ = g_context.g_image_w, saved_h_ = g_context.g_image_h;
};

TEST_F(OrdinaryItems, NothingIsCalledWithoutAControllerASceneOrItems) {
  const int a = Item("a");
  Scene()->bundle_handles = {a};
  const auto scene = Scene();
  Manager().m_current_scene.reset();
  EXPECT_EQ(Frame(), "");
  Manager().m_current_scene = scene;
  scene->bundle_handles.clear();
  EXPECT_EQ(Frame(), "");
  scene->bundle_handles = {a};
  Manager().Destroy();
  Eval("CallLog.length = 0;");
  EXPECT_FALSE(Manager().KeloBundlesOnUpdate());
  EXPECT_FALSE(Manager().KeloBundlesRenderNonFace(1, 0, 1.0f));
  EXPECT_EQ(Eval("CallLog.length").as_double(), 0.0);
}

TEST_F(OrdinaryItems, DefaultPassesFollowTheListAndEntriesWithoutAnItemTakeNoNumber) {
  const int a = Item("a"), b = Item("b"), dead = Item("dead");
  g_context.DestroyItemByHandle(dead);
  const int bare = MakeBundle("effect");  // its script object has no callbacks, yet takes a number
  Scene()->bundle_handles = {-1, a, dead, 9999, bare, b};
  g_context.g_image_w = 48;
  g_context.g_image_h = 32;
  EXPECT_EQ(Frame(7, 2, 1.25f), "a:OnUpdate b:OnUpdate a:500_33 b:500_35");
  // The frame object the passes see.
  EXPECT_EQ(Eval("[CallLog.frame.frame_id, CallLog.frame.w, CallLog.frame.h, CallLog.frame.face_count].join()").as_string(),
            "7,48,32,2");
  EXPECT_DOUBLE_EQ(Eval("CallLog.frame.focal_length").as_double(), 1.25);
  EXPECT_EQ(Eval("typeof CallLog.frame.focal_length").as_string(), "number");
}

TEST_F(OrdinaryItems, PreprocessNamesReplaceTheDefaultPass) {
  const struct {
    const char* preprocess;
    const char* calls;
  } kCases[] = {
      {"return ['400_b'];", "b:400_b a:500_33 c:500_35"},
      {"return ['600_b', '100_b'];", "b:100_b a:500_33 c:500_35 b:600_b"},
      {"return [];", "a:500_33 c:500_35"},
      {"return null;", "a:500_33 c:500_35"},
      {"return 'b';", "a:500_33 c:500_35"},
      {"return undefined;", "a:500_33 b:500_34 c:500_35"},
      // A key another item gives runs both, in the order of the list; one given twice runs twice.
      {"return ['500_33'];", "a:500_33 b:500_33 c:500_35"},
      {"return ['500_35', '500_35'];", "a:500_33 b:500_35 b:500_35 c:500_35"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.preprocess);
    Scene()->bundle_handles = {Item("a"), Item("b", c.preprocess), Item("c")};
    // Every item has its OnUpdate, and b its Preprocess, whatever it names.
    EXPECT_EQ(Frame(), std::string("a:OnUpdate b:OnUpdate c:OnUpdate b:Preprocess ") + c.calls);
    // The items go; the controller, which goes with its own item, stays.
    for (int item : Scene()->bundle_handles) g_context.DestroyItemByHandle(item);
  }
}

TEST_F(OrdinaryItems, TheSixtyEighthItemSortsFirst) {
  const int a = Item("a"), last = Item("last");
  Scene()->bundle_handles.assign(67, a);
  Scene()->bundle_handles.push_back(last);
  Frame();
  EXPECT_EQ(Eval("CallLog[68]").as_string(), "last:500_100");
  EXPECT_EQ(Eval("CallLog[69]").as_string(), "a:500_33");
  EXPECT_EQ(Eval("CallLog[68 + 67]").as_string(), "a:500_99");
}

TEST_F(OrdinaryItems, AScriptErrorCostsOnlyItsItem) {
  const int bad = MakeItem(
      "({ OnUpdate: function () { throw new Error('update'); },"
      "   Preprocess: function () { throw new Error('names'); },"
      "   RenderNonFace: function () { throw new Error('draw'); } })");
  Scene()->bundle_handles = {bad, Item("good")};
  LogCapture log;
  EXPECT_EQ(Frame(), "good:OnUpdate good:500_34");
  for (const char* error : {"duk error:Error: update", "duk error:Error: names", "duk error:Error: draw"})
    EXPECT_TRUE(log.Has(error)) << error << "\n" << log.text();
}

}  // namespace
}  // namespace kelo::test
