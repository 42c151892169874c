// vkCreateItemFromPackage without a GL context: the package forms, every refusal with its line
// and nothing left behind, the stage timers, preloading and built-in items.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/gl/gl_texture.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "item_create_support.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

const std::string kScript = "({ RenderNonFace: function() {} })";

class ItemCreate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override {
    TestKeys::Set();
    VKAITEST_ClearTrace();
  }
  void TearDown() override {
    g_context.DestroyAllItems();
    g_context.m_controller_inited = false;
    TestKeys::Clear();
  }
  static std::shared_ptr<CRawItem> Item(int handle) { return g_context.ItemAt(handle); }
};

TEST_F(ItemCreate, BadPackagesReturnZeroWithTheirLineAndLeaveNothing) {
  for (const BadPackage& p : BadPackages()) {
    SCOPED_TRACE(p.what);
    if (p.clear_keys) TestKeys::Clear();
    VKAITEST_ClearTrace();
    const int live = LiveItems();
    LogCapture log;
    EXPECT_EQ(Create(p), 0);
    EXPECT_TRUE(log.Has(p.line)) << log.text();
    EXPECT_FALSE(log.Has("vkCreateItemFromPackage: handle ="));
    EXPECT_EQ(LiveItems(), live);
    EXPECT_TRUE(g_context.m_current_item == nullptr || LiveItems() > 0);
    EXPECT_TRUE(TimersBalanced());
    TestKeys::Set();
  }
  EXPECT_GE(CreateItem({{"script.js", kScript}}), 1);
}

TEST_F(ItemCreate, StageExceptionsAreLoggedTwice) {
  LogCapture log;
  int dummy = 0;
  EXPECT_EQ(vkCreateItemFromPackage(&dummy, -1), 0);
  EXPECT_TRUE(log.Has("Decrypt exception:package size -1 is negative"));
  EXPECT_TRUE(log.Has("vkCreateItemFromPackage std::exception:std::exception"));
}

TEST_F(ItemCreate, RefusedBeforeSetUpWithOneLineAndNoTimer) {
  vkDestroyLibData();
  VKAITEST_ClearTrace();
  {
    LogCapture log;
    EXPECT_EQ(CreateItem({{"script.js", kScript}}), 0);
    EXPECT_TRUE(log.Has("VERARUD is not init yet. Please call vkSetUp first"));
    EXPECT_EQ(CountCalls("VKAI_StackTimeProfileStart"), 0);
  }
  ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
}

TEST_F(ItemCreate, PlainAndSealedPackagesMakeItems) {
  const Blob archive = PlainPackage({{"script.js", kScript}});
  LogCapture log;
  const int plain = CreateItem(archive);
  ASSERT_GE(plain, 1);
  // A scripted item has no built-in name, and its line shows none.
  EXPECT_TRUE(log.Has("vkCreateItemFromPackage: handle = " + std::to_string(plain) + "\n")) << log.text();
  EXPECT_FALSE(log.Has("item_name = "));
  EXPECT_TRUE(Item(plain)->m_preload_textures.empty());
  EXPECT_TRUE(g_context.m_scene_entities[plain].empty());
  EXPECT_TRUE(TimersBalanced());
  const std::vector<std::string> timers = CallsLike({"VKAI_StackTimeProfileStart"});
  EXPECT_EQ(timers, (std::vector<std::string>{
                        "VKAI_StackTimeProfileStart(\"timer_create_item\")",
                        "VKAI_StackTimeProfileStart(\"timer_create_zip\")",
                        "VKAI_StackTimeProfileStart(\"timer_preload_image\")",
                        "VKAI_StackTimeProfileStart(\"timer_create_jsobject\")",
                    }));
  for (bool marked : {false, true}) {
    VKAITEST_ClearTrace();
    const int sealed = CreateItem(Envelope(archive, marked));
    EXPECT_GE(sealed, 1) << marked;
    EXPECT_EQ(CountCalls("VKAI_StackTimeProfileStart", ReadTrace()), 6) << marked;  // + decrypt, verify
    EXPECT_TRUE(TimersBalanced());
  }
}

TEST_F(ItemCreate, ImagesArePreloadedByLowerCasedSuffixAndListedAsBigTextures) {
  const std::string png = Png(2, 2, 0xff0000ff);
  const int handle = CreateItem({{"script.js", kScript},
                                 {"Tex/A.PNG", png},
                                 {"b.png", png},
                                 {"c.jpg", png},
                                 {"bad.png", "not an image"},
                                 {"2d_bigtex_desc.json", R"({"bigtexs": ["B.PNG", "missing.png", "tex/a.png", "bad.png"]})"}});
  ASSERT_GE(handle, 1);
  const auto& textures = Item(handle)->m_preload_textures;
  EXPECT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures.count("tex/a.png"), 1u);
  EXPECT_EQ(textures.count("b.png"), 1u);
  const auto& big = Item(handle)->m_big_textures;
  ASSERT_EQ(big.size(), 4u);
  EXPECT_EQ(big[0], textures.at("b.png"));
  EXPECT_EQ(big[1], nullptr);
  EXPECT_EQ(big[2], textures.at("tex/a.png"));
  EXPECT_EQ(big[3], nullptr);
  EXPECT_EQ(textures.count("missing.png"), 0u);  // an empty slot, no empty entry
  EXPECT_EQ(textures.at("b.png")->getTex(), 0u);  // pixels only: no GL object yet
  const std::vector<std::string> starts = CallsLike({"VKAI_StackTimeProfileStart"});
  EXPECT_EQ(std::count(starts.begin(), starts.end(), "VKAI_StackTimeProfileStart(\"timer_load_tex\")"), 3);
  EXPECT_TRUE(TimersBalanced());
}

TEST_F(ItemCreate, LoadConfigSwitchesPreloadingOff) {
  const std::string png = Png(1, 1, 0xffffffff);
  struct Case {
    const char* config;
    bool preloaded;
  };
  for (const Case& c : {Case{R"({"preload_image": 0})", false}, Case{R"({"preload_image": true})", true},
                        Case{R"({"preload_image": 3})", true}, Case{R"([0])", true}, Case{R"({})", true}}) {
    SCOPED_TRACE(c.config);
    // With preloading off the big-texture description is not even read.
    const int handle = CreateItem({{"script.js", kScript},
                                   {"a.png", png},
                                   {"loadconfig.json", c.config},
                                   {"2d_bigtex_desc.json", c.preloaded ? R"({"bigtexs": ["a.png"]})" : "{"}});
    ASSERT_GE(handle, 1);
    EXPECT_EQ(Item(handle)->m_preload_textures.size(), c.preloaded ? 1u : 0u);
    EXPECT_EQ(Item(handle)->m_big_textures.size(), c.preloaded ? 1u : 0u);
  }
}

TEST_F(ItemCreate, SceneEntitiesAreBuiltAndAwake) {
  const int handle = CreateItem(
      {{"script.js", kScript},
       {"scene.json", R"({"scene": [{"name": "e", "components": [{"type": "transform",
         "localtrans": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]}]}]})"}});
  ASSERT_GE(handle, 1);
  EXPECT_EQ(g_context.m_scene_entities[handle].size(), 1u);

  // A scene that does not build takes its item with it: the slot is empty again.
  const int next = CreateItem({{"script.js", kScript}, {"scene.json", "[1, 2"}});
  EXPECT_EQ(next, 0);
  EXPECT_EQ(LiveItems(), 1);
}

TEST_F(ItemCreate, BuiltInInformationIsReadOnlyWhileTheControllerRuns) {
  const std::string png = Png(1, 1, 0xffffffff);
  const PackageEntries named = {{"builtin_info.json", R"({"name": "Builtin"})"}, {"a.png", png}};
  // Without the controller the package is an ordinary item, which needs a script.
  EXPECT_EQ(CreateItem(named), 0);
  EXPECT_GE(CreateItem({{"builtin_info.json", "{oops"}, {"script.js", kScript}}), 1);

  g_context.m_controller_inited = true;
  LogCapture log;
  const int handle = CreateItem(named);
  ASSERT_GE(handle, 1);
  EXPECT_TRUE(log.Has("vkCreateItemFromPackage: handle = " + std::to_string(handle) + ", item_name = Builtin"));
  EXPECT_TRUE(Item(handle)->m_preload_textures.empty());
  EXPECT_EQ(ScriptGetString(*g_context.ScriptOf(Item(handle).get()), "name"), "Builtin");

  LogCapture bad;
  EXPECT_EQ(CreateItem({{"builtin_info.json", "{oops"}, {"script.js", kScript}}), 0);
  EXPECT_TRUE(bad.Has("vkCreateItemFromPackage std::exception:"));
  EXPECT_FALSE(bad.Has("preload image exception"));
  EXPECT_FALSE(bad.Has("Decrypt exception"));
}

}  // namespace
}  // namespace kelo::test
