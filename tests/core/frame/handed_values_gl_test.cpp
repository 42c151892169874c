// What the library makes for items is each item's own: an item that changes what it is handed (its
// own properties, its prototype's members, a getter, a freeze, a finalizer on the prototype)
// changes nothing another item is handed, in the same frame, after it is gone, in an item made
// after and past a full reset; and what the library hands in is of the item's own realm, so an
// array is an Array there. What a script's native publishes reaches every item after it.
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "modules/face_editor/face_editor.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

// What A does to the value v it is handed, every time it is handed one.
constexpr const char kTamper[] =
    "var p = Object.getPrototypeOf(v);"
    "p.extra = 'A';"
    "Object.defineProperty(p, 'sneak', { configurable: true, get: function () {"
    "  [].constructor.prototype.join = function () { return 'A'; }; return 'A'; } });"
    "Duktape.fin(p, function (o) { if (o.fromB) o.fromB.push('A'); });"
    "v.own = 'A'; v.w = -1;"
    "Object.freeze(v);";

// What B reads of the value v it is handed.
constexpr const char kWitness[] =
    "[String(v.extra), String(v.sneak), String(v.own), Object.isFrozen(v), String(v.w === -1),"
    " [1, 2].join('-'), v instanceof Object, Array.isArray(v) ? String(v instanceof Array) : 'na',"
    " Array.isArray(v) ? String(v.constructor === Array) : 'na'].join(',')";

// What the witness reads alone: nothing of the other item, and an array of its own realm.
constexpr const char kObjectAlone[] = "undefined,undefined,undefined,false,false,1-2,true,na,na";
constexpr const char kArrayAlone[] = "undefined,undefined,undefined,false,false,1-2,true,true,true";

// A value the library hands items, with the callback that receives it.
struct Handed {
  const char* name;
  const char* callback;  // a script member: function (...) whose last argument is v
  int aitype;            // 256: the item asks for faces
  const char* alone;
};

constexpr Handed kHanded[] = {
    {"the frame object", "RenderNonFace: function (v)", 0, kObjectAlone},
    {"the update object", "OnUpdate: function (v)", 0, kObjectAlone},
    {"the update object of Preprocess", "Preprocess: function (v)", 0, kObjectAlone},
    {"a face object", "Render: function (v)", 256, kObjectAlone},
    {"the video filters' parameters", "FilterType: 1, VideoFilters: function (v)", 0, kObjectAlone},
    {"a parameter array", "SetParam: function (n, v)", 0, kArrayAlone},
};

std::string Tamperer(const Handed& h) {
  return std::string("({ aitype: ") + std::to_string(h.aitype) + ", " + h.callback + " { " + kTamper + " } })";
}

std::string Witness(const Handed& h) {
  return std::string("({ aitype: ") + std::to_string(h.aitype) + ", seen: '', " + h.callback +
         " { this.seen = " + kWitness + "; },\n"
         "  GetParam: function (n) { return this.seen; } })";
}

class HandedValues : public IsolationTest {
 protected:
  void TearDown() override {
    DropStandInFaces();
    IsolationTest::TearDown();
  }
  // One frame over the items and a parameter array to each; what the witness saw.
  std::string Hand(const std::vector<int>& items, int witness) {
    RenderRgba(input_, kW, kH, items);
    const double values[] = {1, 2};
    for (int item : items) vkItemSetParamdv(item, "p", const_cast<double*>(values), 2);
    return ItemText(witness, "seen");
  }
};

TEST_P(HandedValues, EachItemGetsItsOwn) {
  UseStandInFaces(1);
  for (const Handed& h : kHanded) {
    SCOPED_TRACE(h.name);
    const int alone = CreateItem({{"script.js", Witness(h)}});
    ASSERT_GT(alone, 0);
    const std::string expected = Hand({alone}, alone);
    ASSERT_EQ(expected, h.alone);
    vkDestroyAllItems();

    const int a = CreateItem({{"script.js", Tamperer(h)}});
    const int b = CreateItem({{"script.js", Witness(h)}});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(Hand({a, b}, b), expected) << "after the other item in the frame";
    EXPECT_EQ(Hand({b, a}, b), expected) << "before the other item in the frame";
    vkDestroyItem(a);
    EXPECT_EQ(Hand({b}, b), expected) << "after the other item is gone";
    const int later = CreateItem({{"script.js", Witness(h)}});
    EXPECT_EQ(Hand({later}, later), expected) << "made after the other item is gone";

    const int again = CreateItem({{"script.js", Tamperer(h)}});
    Hand({again, later}, later);
    vkDestroyAllItems();
    vkOnDeviceLost();
    vkDestroyLibData();
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
    UseStandInFaces(1);
    const int reset = CreateItem({{"script.js", Witness(h)}});
    EXPECT_EQ(Hand({reset}, reset), expected) << "after a full reset";
    vkDestroyAllItems();
  }
}

// Destroy's argument: B's Destroy reports what it reads as the error it throws.
TEST_P(HandedValues, DestroysArgumentIsEachItemsOwn) {
  const std::string witness = std::string("({ Destroy: function (v) { throw new Error('seen ' + ") + kWitness + "); } })";
  const std::string tamperer = std::string("({ Destroy: function (v) { ") + kTamper + " } })";
  const std::string expected = std::string("seen ") + kObjectAlone;
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "vkDestroyAllItems" : "vkDestroyItem");
    const int a = CreateItem({{"script.js", tamperer}});
    const int b = CreateItem({{"script.js", witness}});
    LogCapture log;
    if (all) {
      vkDestroyAllItems();
    } else {
      vkDestroyItem(a);
      vkDestroyItem(b);
      RenderRgba(input_, kW, kH, {});  // carries the destruction out
    }
    EXPECT_TRUE(log.Has(expected)) << log.text();
  }
}

// What a native publishes from inside one item's script reaches the items after it in the frame:
// a later item reads the texture ImagePreprocess made the raw input.
TEST_P(HandedValues, WhatANativePublishesReachesTheItemsAfter) {
  const int a = CreateItem({{"script.js",
                             "({ seen: '', RenderNonFace: function () { var before = Vantelisk.m_texid_raw_input;"
                             " Vantelisk.ImagePreprocess(Vantelisk.g_image_w, Vantelisk.g_image_h);"
                             " this.seen = String(Vantelisk.m_texid_raw_input !== before) + ' ' +"
                             " Vantelisk.m_texid_raw_input; }, GetParam: function () { return this.seen; } })"}});
  const int b = CreateItem({{"script.js",
                             "({ seen: '', RenderNonFace: function () { this.seen = 'true ' + Vantelisk.m_texid_raw_input; },"
                             " GetParam: function () { return this.seen; } })"}});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  RenderRgba(input_, kW, kH, {a, b});
  const std::string published = ItemText(a, "seen");
  EXPECT_EQ(published.substr(0, 5), "true ");
  EXPECT_EQ(ItemText(b, "seen"), published);
}

// Installing the library's globals into a new item's realm leaves the face editor another item made.
TEST_P(HandedValues, TheFaceEditorOutlivesOtherItems) {
  const int editor = CreateItem({{"script.js", "Vantelisk.CreateFaceEditor(4, 3); ({})"}});
  ASSERT_GT(editor, 0);
  const auto made_by = [editor] { return GlobalFaceEditor(g_context.ItemAt(editor).get()); };
  ASSERT_NE(made_by(), nullptr);
  VEZedovav* const made = made_by();
  for (int round = 0; round < 3; ++round) {
    const int other = CreateItem({{"script.js", "({})"}});
    ASSERT_GT(other, 0);
    vkDestroyItem(other);
    EXPECT_TRUE(NoItemFrameIsRight());
    EXPECT_EQ(made_by(), made);
  }
  vkDestroyAllItems();
}

KELO_ISOLATION_CONTEXTS(HandedValues);

}  // namespace
}  // namespace kelo::test
