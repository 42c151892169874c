// The item script passes and the video-filter selection without GL: call order across faces,
// keys and sweeps, what is handed to the face objects, masks, and failures that do not stop a
// pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "script/item_script.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/item_script_passes.h"
#include "modules/global/passes/video_filter_pass.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"
#include "tests/support/shared_script_global.h"

namespace kelo::test {
namespace {

DukValue Eval(const std::string& text) { return dukglue_peval<DukValue>(g_context.m_jscontext.get(), text.c_str()); }
std::string Calls() { return Eval("calls.join(',')").as_string(); }

class ItemPasses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void SetUp() override { Eval("var calls = [];"); }
  void TearDown() override {
    g_context.DestroyAllItems();
    g_context.m_multisamples = 0;
    items_.clear();
  }

  // Items from script texts, in this order.
  void Make(const std::vector<std::string>& scripts) {
    for (const std::string& s : scripts) {
      const int handle = CreateItem({{"script.js", s}});
      ASSERT_GE(handle, 1) << s;
      std::shared_ptr<CRawItem> item = g_context.ItemAt(handle);
      items_.emplace_back(item.get(), g_context.ScriptOf(item.get()).get());
    }
    ShareScriptGlobal("calls");
  }
  std::vector<DukValue> Faces(int n) {
    std::vector<DukValue> faces;
    for (int i = 0; i < n; ++i) {
      faces.push_back(g_context.m_jscontext.New());
      ScriptSetInt(faces.back(), "id", i);
    }
    return faces;
  }
  void Keys() {
    ShareScriptGlobal("frameKeys");
    MakePassKeys(items_, g_context.m_jscontext.New(), keys_);
  }
  // The sorted keys, each as "<key>@<item index>".
  std::string Listed() const {
    std::string out;
    for (const PassKey& key : keys_) out += (out.empty() ? "" : ",") + *key.key + "@" + std::to_string(key.item);
    return out;
  }
  void Render(std::vector<DukValue>& faces, const std::string& name, void* masks = nullptr) {
    DoRender(faces, keys_, items_, masks, name);
  }

  ActiveItems items_;
  PassKeys keys_;
};

// An item that records "<tag>:<face id>:<pass>:<ShadowPass>" for the named function.
std::string Recorder(const std::string& tag, const std::string& fn, const std::string& extra = "") {
  return "({ " + extra + fn + ": function(f) { calls.push('" + tag +
         ":' + f.id + ':' + f.pass + ':' + f.ShadowPass); } })";
}

TEST_F(ItemPasses, KeysSortByteWiseAndFacesFormTheOuterLoop) {
  Make({Recorder("A", "RenderNonFace", "Preprocess: function() { return ['500_33', 'Z']; }, Shadow: 0, "),
        Recorder("B", "RenderNonFace", "Preprocess: function() { return ['500_100']; }, ")});
  Keys();
  EXPECT_EQ(Listed(), "500_100@1,500_33@0,Z@0");
  std::vector<DukValue> faces = Faces(2);
  Render(faces, "RenderNonFace");
  // The shadow sweep over both faces first (presence of "Shadow" decides), then the main sweep;
  // B has no "Shadow" and a face object of its own, which the shadow sweep never marked.
  EXPECT_EQ(Calls(),
            "A:0:500_33:1,A:0:Z:1,A:1:500_33:1,A:1:Z:1,"
            "B:0:500_100:undefined,A:0:500_33:0,A:0:Z:0,B:1:500_100:undefined,A:1:500_33:0,A:1:Z:0");
  // The global names the face being processed: the last one.
  EXPECT_EQ(Eval("Vantelisk.m_face_param.id").as_double(), 1.0);
}

TEST_F(ItemPasses, DefaultKeysAndDoPass) {
  Make({Recorder("A", "OnUpdatePerFace"), Recorder("B", "OnUpdatePerFace")});
  Keys();
  EXPECT_EQ(Listed(), "500_33@0,500_34@1");
  std::vector<DukValue> faces = Faces(1);
  DoPass(faces, keys_, items_, nullptr, "OnUpdatePerFace");
  EXPECT_EQ(Calls(), "A:0:500_33:undefined,B:0:500_34:undefined");
  EXPECT_EQ(g_context.m_current_item, items_[1].first);

  Eval("calls.length = 0");
  std::vector<DukValue> none;
  DoPass(none, keys_, items_, nullptr, "OnUpdatePerFace");
  PassKeys noKeys;
  DoPass(faces, noKeys, items_, nullptr, "OnUpdatePerFace");
  EXPECT_EQ(Calls(), "");
}

// Each occurrence of a key is its own item's: a key two items give runs both, in the order of the
// item list, and an item that gives a key twice runs twice; never one item for another's key.
TEST_F(ItemPasses, AKeyEveryOccurrenceOfWhichRunsTheItemThatGaveIt) {
  const auto preprocess = [](const char* keys) {
    return keys ? "Preprocess: function() { return " + std::string(keys) + "; }, " : std::string();
  };
  struct Case {
    const char* name;
    std::vector<const char*> keys;  // what each item's Preprocess returns; null for none
    const char* listed;
    const char* calls;  // for each face, as "<item>:<pass>"
  } cases[] = {
      {"two default keys", {nullptr, nullptr}, "500_33@0,500_34@1", "0:500_33,1:500_34"},
      {"another's default key", {nullptr, "['500_33']"}, "500_33@0,500_33@1", "0:500_33,1:500_33"},
      {"a name both chose", {"['main']", "['main']"}, "main@0,main@1", "0:main,1:main"},
      {"a name both chose, the later first", {"['main', 'a']", "['a', 'main']"}, "a@0,a@1,main@0,main@1",
       "0:a,1:a,0:main,1:main"},
      {"a key given twice", {"['k', 'k']", nullptr}, "500_34@1,k@0,k@0", "1:500_34,0:k,0:k"},
      {"three items on one key", {"['k']", "['k']", "['k']"}, "k@0,k@1,k@2", "0:k,1:k,2:k"},
      {"a later item with an earlier one's key", {nullptr, nullptr, "['500_34']"}, "500_33@0,500_34@1,500_34@2",
       "0:500_33,1:500_34,2:500_34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> scripts;
    for (size_t n = 0; n < c.keys.size(); ++n) {
      const std::string tag = std::to_string(n);
      scripts.push_back("({ " + preprocess(c.keys[n]) + "OnUpdatePerFace: function(f) { calls.push('" + tag +
                        ":' + f.pass); }, RenderNonFace: function(f) { calls.push('" + tag + ":' + f.pass); } })");
    }
    Make(scripts);
    Keys();
    EXPECT_EQ(Listed(), c.listed);
    std::vector<DukValue> face = Faces(1), faces = Faces(2);
    DoPass(face, keys_, items_, nullptr, "OnUpdatePerFace");
    EXPECT_EQ(Calls(), c.calls);
    Eval("calls.length = 0");
    Render(faces, "RenderNonFace");
    EXPECT_EQ(Calls(), std::string(c.calls) + "," + c.calls);
    Eval("calls.length = 0");
    TearDown();
  }
}

// Every way three items can give keys over a small alphabet (no Preprocess result, an empty list,
// or one or two keys, among them the first two items' default keys), frame after frame on the same
// storage: the main sweep calls item n once for each key n gave, the calls ordered by key and,
// for equal keys, by n.
TEST_F(ItemPasses, EveryWayThreeItemsShareKeys) {
  const char* const alphabet[] = {"a", "500_33", "500_34"};
  std::vector<std::vector<std::string>> lists = {{}};
  for (const char* x : alphabet) {
    lists.push_back({x});
    for (const char* y : alphabet) lists.push_back({x, y});
  }
  const size_t options = lists.size() + 1;  // the last: Preprocess returns undefined
#if defined(__SANITIZE_ADDRESS__)
  constexpr size_t kStride = 5;  // prime to the options, so each item still meets every one of them
#else
  constexpr size_t kStride = 1;
#endif
  Eval("var frameKeys = [];");
  std::vector<std::string> scripts;
  for (int n = 0; n < 3; ++n)
    scripts.push_back("({ Preprocess: function() { return frameKeys[" + std::to_string(n) +
                      "]; }, RenderNonFace: function(f) { calls.push('" + std::to_string(n) + ":' + f.pass); } })");
  Make(scripts);
  std::vector<DukValue> faces = Faces(1);
  for (size_t combination = 0; combination < options * options * options; combination += kStride) {
    std::string given = "frameKeys = [";
    std::vector<std::pair<std::string, int>> occurrences;
    for (size_t n = 0, rest = combination; n < 3; ++n, rest /= options) {
      const size_t option = rest % options;
      std::string list = "undefined";
      if (option < lists.size()) {
        list = "[";
        for (const std::string& key : lists[option]) {
          list += (list.size() > 1 ? ", '" : "'") + key + "'";
          occurrences.emplace_back(key, int(n));
        }
        list += "]";
      } else {
        occurrences.emplace_back("500_" + std::to_string(n + 33), int(n));
      }
      given += (n ? ", " : "") + list;
    }
    given += "];";
    std::sort(occurrences.begin(), occurrences.end());
    std::string expected;
    for (const auto& [key, item] : occurrences)
      expected += (expected.empty() ? "" : ",") + std::to_string(item) + ":" + key;

    Eval(given);
    Keys();
    Render(faces, "RenderNonFace");
    ASSERT_EQ(Calls(), expected) << given;
    Eval("calls.length = 0");
  }
}

// A failing Preprocess, or a list with an element that is not a string, leaves the item its
// default key alone, none of what the list held before the bad element.
TEST_F(ItemPasses, AFailingPreprocessKeepsTheDefaultKey) {
  Make({"({ Preprocess: function() { return ['x', 5]; } })", "({ Preprocess: function() { throw new Error('p'); } })",
        "({ Preprocess: function() { return ['y']; } })"});
  LogCapture log;
  Keys();
  EXPECT_EQ(Listed(), "500_33@0,500_34@1,y@2");
  EXPECT_TRUE(log.Has("Preprocess returned a pass key that is number, not a string"));
  EXPECT_TRUE(log.Has("duk error:"));
}

// The keys' storage is carried from frame to frame: keys an item stops returning must go, and a
// key that moves to another item follows it.
TEST_F(ItemPasses, KeysOfAnEarlierFrameDoNotLinger) {
  Eval("var frameKeys;");
  Make({"({ Preprocess: function() { return frameKeys[0]; } })",
        "({ Preprocess: function() { return frameKeys[1]; } })"});
  Eval("frameKeys = [['a', 'b'], ['c']];");
  Keys();
  EXPECT_EQ(Listed(), "a@0,b@0,c@1");
  Eval("frameKeys = [['b'], ['a']];");
  Keys();
  EXPECT_EQ(Listed(), "a@1,b@0");
  items_.clear();
  Keys();
  EXPECT_TRUE(keys_.empty());
}
TEST_F(ItemPasses, MasksSkipItemsWhoseBitsMissTheFaceIdentifier) {
  Make({Recorder("A", "RenderNonFace")});
  Keys();
  std::vector<DukValue> faces = Faces(1);
  // No face is tracked, so face 0's identifier is 0 and no mask shares a bit with it.
  uint32_t masks[] = {0xffffffffu};
  Render(faces, "RenderNonFace", masks);
  EXPECT_EQ(Calls(), "");
  EXPECT_TRUE(ScriptGetValue(faces[0], "pass").is_undefined());
  Render(faces, "RenderNonFace");
  EXPECT_EQ(Calls(), "A:0:500_33:undefined");
}

TEST_F(ItemPasses, MainSweepHandsTheItemsPropertiesToTheFace) {
  Make({"({ hack_type: '7', boards_bk: {b: 1}, Render: function(f) {"
        "  calls.push(f.hack_type + '/' + f.isTracked + '/' + (f.boards_bk === this.boards_bk)); } })"});
  Keys();
  std::vector<DukValue> faces = Faces(2);
  Render(faces, "Render");
  // The first call marks the item tracked, its face 0; from then on the face is marked.
  EXPECT_EQ(Calls(), "7/0/true,7/1/true");
  EXPECT_EQ(ScriptGetInt(*items_[0].second, "isTracked"), 1);
}

TEST_F(ItemPasses, AFailingCallIsLoggedAndTheNextKeyRuns) {
  Make({"({ RenderNonFace: function() { throw new Error('boom'); } })", "({ RenderNonFace: 5 })",
        Recorder("C", "RenderNonFace")});
  Keys();
  std::vector<DukValue> faces = Faces(1);
  LogCapture log;
  Render(faces, "RenderNonFace");
  EXPECT_EQ(Calls(), "C:0:500_35:undefined");
  EXPECT_TRUE(log.Has("duk error:"));
  EXPECT_TRUE(log.Has("boom"));
  EXPECT_TRUE(log.Has("begin DoRender func name = RenderNonFace"));
  EXPECT_TRUE(log.Has("end DoRender func name = RenderNonFace"));
  EXPECT_NE(g_context.ScriptOf(items_[0].first), nullptr);  // the items stay loaded
}

// An item whose "VideoFilters" records its tag and the parameter size.
std::string Filter(const std::string& tag, const std::string& type) {
  return "({ " + (type.empty() ? std::string() : "FilterType: " + type + ", ") +
         "VideoFilters: function(p) { calls.push('" + tag + "' + (p.w === 6 && p.h === 4 ? '' : '?')); } })";
}

TEST_F(ItemPasses, VideoFiltersRunByTypeAndMask) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> items;  // tag, FilterType ("" for none)
    int mask;
    int samples;
    const char* expected;
  };
  const Case cases[] = {
      {{{"a", "1"}, {"b", "2"}, {"c", "8"}, {"d", ""}, {"e", "4"}}, 1, 0, "a"},
      {{{"f4", "4"}, {"a", "1"}, {"c", "8"}, {"b", "2"}, {"d", ""}, {"g4", "4"}}, 14, 0, "c,b,f4"},
      {{{"f4", "4"}, {"c", "8"}, {"g4", "4"}}, 14, 0, "c,g4"},
      {{{"f4", "4"}, {"c", "8"}}, 14, 1, "c"},
      {{{"d1", ""}, {"d2", ""}}, 1, 0, ""},
      {{{"d1", ""}, {"d2", ""}}, 14, 0, "d1"},
      {{{"s", "'8'"}, {"u", "undefined"}, {"o", "3"}}, 14, 0, "s"},
      {{}, 14, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> scripts;
    for (const auto& [tag, type] : c.items) scripts.push_back(Filter(tag, type));
    Make(scripts);
    g_context.m_multisamples = c.samples;
    Eval("calls.length = 0");
    runVideoFilters(items_, 6, 4, c.mask);
    EXPECT_EQ(Calls(), c.expected) << c.mask << " " << c.samples;
    TearDown();
  }
}

TEST_F(ItemPasses, AFailingVideoFilterDoesNotEndThePass) {
  Make({"({ VideoFilters: function() { throw new Error('vf'); }, FilterType: 8 })", Filter("b", "8")});
  LogCapture log;
  runVideoFilters(items_, 6, 4, 14);
  EXPECT_EQ(Calls(), "b");
  EXPECT_TRUE(log.Has("duk error:"));
}

}  // namespace
}  // namespace kelo::test
