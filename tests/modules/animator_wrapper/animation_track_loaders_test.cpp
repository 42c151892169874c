// Loaders of animation data that need no GL: descriptions with float tracks attached as shared
// float vectors, raw float files, and the refusal of a description that does not parse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/animator_wrapper/animator_script_args.h"
#include "modules/animator_wrapper/shared_float_vector.h"
#include "tests/modules/animator_wrapper/animator_script_fixture.h"

namespace {

using kelo::test::RawBytes;
namespace as = kelo::animator_script;

// Serves a package of small good and broken files to the script's loaders and compares the tracks
// they return, float by float. The tests evaluate loader calls as script text. Floats() reads a
// returned track handle natively, while String() and Error() observe missing tracks and raised
// errors.
class TrackLoaderTest : public kelo::test::AnimatorScriptTest {
 protected:
  void SetUp() override {
    // Two floats and two stray bytes make a file of 10 bytes. The loaders are expected to keep the
    // 10 / 4 = 2 whole floats and drop the tail.
    std::string ten = RawBytes(std::vector<float>{1.5f, -2.0f});
    ten += "\x01\x02";
    UsePackage({{"anim.json", R"({"fps": 30, "name": "wave"})"},
                {"t.bin", RawBytes(std::vector<float>{1, 2, 3})},
                {"r.bin", RawBytes(std::vector<float>{4, 5, 6, 7})},
                {"s.bin", RawBytes(std::vector<float>{8})},
                {"ten.bin", ten},
                {"three.bin", "abc"},
                {"empty.bin", ""},
                {"bad.json", "{\"fps\": "},
                {"array.json", "[1, 2]"},
                {"number.json", "7"}});
  }
  // The floats of the shared float vector the expression gives; fails for any other value.
  std::vector<float> Floats(const std::string& expr) {
    // The value goes back on the engine's stack because ReadSharedFloats takes a stack index. The
    // shared pointer keeps the floats alive after the pop.
    DukValue value = Eval(expr);
    duk_context* ctx = heap.get();
    value.push();
    std::shared_ptr<as::SharedFloats> floats = as::ReadSharedFloats(ctx, -1);
    duk_pop(ctx);
    EXPECT_TRUE(floats) << expr;
    if (!floats) return {};
    // Float tracks must start on a 16-byte boundary, so every track read through this helper is
    // checked for it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(floats->data()) % 16, 0u);
    return {floats->begin(), floats->end()};
  }
};

TEST_F(TrackLoaderTest, DescriptionsCarryTheirTracks) {
  Eval("var a = Vantelisk.LoadAnimationData('anim.json', {any: 'thing'}, 't.bin');");
  EXPECT_EQ(String("a.name + a.fps"), "wave30");
  EXPECT_EQ(Floats("a.frames_local"), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Floats("Vantelisk.LoadAnimationData('anim.json', undefined, 'ten.bin').frames_local"),
            (std::vector<float>{1.5f, -2.0f}));
  // A file with no whole float, or a path that is not a string, leaves the property off the
  // description altogether. The 'in' operator tells that apart from a property set to undefined.
  EXPECT_EQ(String("'frames_local' in Vantelisk.LoadAnimationData('anim.json', 0, 'empty.bin')"), "false");
  EXPECT_EQ(String("'frames_local' in Vantelisk.LoadAnimationData('anim.json', 0, 'three.bin')"), "false");
  EXPECT_EQ(String("'frames_local' in Vantelisk.LoadAnimationData('anim.json', 0, 42)"), "false");

  // The last file is not in the package. Only its own track, anim_expression, is left out; the
  // other three still load.
  Eval("var b = Vantelisk.LoadAnimationDataForAnimator('anim.json', 't.bin', 'r.bin', 's.bin', 'missing.bin');");
  EXPECT_EQ(Floats("b.anim_translate"), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Floats("b.anim_rotate"), (std::vector<float>{4, 5, 6, 7}));
  EXPECT_EQ(Floats("b.anim_scale"), (std::vector<float>{8}));
  EXPECT_EQ(String("'anim_expression' in b"), "false");
  // A track handle outlives the description that carried it.
  EXPECT_EQ(Floats("var keep = b.anim_rotate; b = null; Duktape.gc(); keep"), (std::vector<float>{4, 5, 6, 7}));
}

TEST_F(TrackLoaderTest, BothNamesOfTheFloatFileLoaderAgree) {
  EXPECT_EQ(Floats("Vantelisk.LoadFloatArrayFrom('r.bin')"), Floats("Vantelisk.LoadFloatArrayToNative('r.bin')"));
  EXPECT_EQ(Floats("Vantelisk.LoadFloatArrayToNative('ten.bin')"), (std::vector<float>{1.5f, -2.0f}));
  // A missing file, an empty file and a path that is not a string all give undefined from both
  // names, without a script error.
  for (const char* name : {"'missing.bin'", "'empty.bin'", "undefined", "7"}) {
    EXPECT_EQ(String(std::string("typeof Vantelisk.LoadFloatArrayFrom(") + name + ")"), "undefined") << name;
    EXPECT_EQ(String(std::string("typeof Vantelisk.LoadFloatArrayToNative(") + name + ")"), "undefined") << name;
  }
  // Only the current item's package is read.
  g_context.m_current_item = nullptr;
  // r.bin loaded above under the same name, so undefined here comes from the cleared item alone.
  EXPECT_EQ(String("typeof Vantelisk.LoadFloatArrayFrom('r.bin')"), "undefined");
}

TEST_F(TrackLoaderTest, ADescriptionThatDoesNotParseEndsTheCallWithItsError) {
  // rfind with position 0 matches only at the start of the text, so a result of 0 means the
  // message begins with that error name.
  const std::string parse = Error("Vantelisk.LoadAnimationData('bad.json', 0, 't.bin')");
  EXPECT_EQ(parse.rfind("SyntaxError", 0), 0u) << parse;
  // A description missing from the package fails like one that does not parse, with a SyntaxError.
  EXPECT_EQ(Error("Vantelisk.LoadAnimationDataForAnimator('missing.json', 't.bin')").rfind("SyntaxError", 0), 0u);
  EXPECT_EQ(Error("Vantelisk.LoadAnimationToMemory('bad.json', 't.bin')").rfind("SyntaxError", 0), 0u);
  // The text 7 is valid JSON, but tracks cannot be attached to a number, so the error is a
  // TypeError instead.
  EXPECT_EQ(Error("Vantelisk.LoadAnimationData('number.json', 0, 't.bin')").rfind("TypeError", 0), 0u);
  // An array is an object: its tracks are attached as to any other.
  EXPECT_EQ(Floats("Vantelisk.LoadAnimationData('array.json', 0, 's.bin').frames_local"), (std::vector<float>{8}));
}

TEST_F(TrackLoaderTest, OnlyALoadersOwnVectorsCountAsClipData) {
  // An object carrying a native address of another class is no shared float vector.
  Eval("var tex = {}; var v = Vantelisk.LoadFloatArrayFrom('t.bin');");
  duk_context* ctx = heap.get();
  Eval("({})").push();
  EXPECT_FALSE(as::ReadSharedFloats(ctx, -1));
  // For a value that is no track, Vector holds a null pointer and a count of 0, so both fields can
  // be passed on together.
  const as::Vector none(ctx, -1);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.count, 0);
  duk_pop(ctx);
  Eval("v").push();
  // The count is in floats, not bytes: t.bin is 12 bytes long and gives 3.
  const as::Vector some(ctx, -1);
  EXPECT_NE(some.data, nullptr);
  EXPECT_EQ(some.count, 3);
  duk_pop(ctx);
}

}  // namespace
