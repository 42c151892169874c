// The globals the library registers are shared by every item: no script can assign, delete or
// redefine them, and a script that froze or sealed one cannot keep the frame's values from it. After
// each clobber, later items and frames without items are right, also across the teardowns.
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

using GlobalBindings = IsolationTest;

// Each clobber is tried from script.js itself and from a frame callback.
constexpr Clobber kClobbers[] = {
    {"assign", "Vantelisk = 5; StoryBoard = 5; ngl = 5; gl = 5; console = 5; GLTexture = 5;"},
    {"var", "var Vantelisk = 5; var gl = {};"},
    {"delete", "delete this.Vantelisk; delete this.gl; delete this.ngl; delete this.StoryBoard;"},
    {"redefine", "try { Object.defineProperty(this, 'Vantelisk', { value: 1 }); } catch (e) {}"
                 "try { Object.defineProperty(this, 'gl', { get: function () { return 0; } }); } catch (e) {}"},
    {"freeze", "Object.freeze(Vantelisk); Object.freeze(gl); Object.freeze(ngl);"},
    {"seal", "Object.seal(Vantelisk); Object.preventExtensions(Vantelisk);"},
    {"read-only values", "Object.defineProperty(Vantelisk, 'm_texid_raw_input', { value: 0, writable: false });"
                         "Object.defineProperty(Vantelisk, 'g_image_w', { get: function () { throw 1; } });"
                         "Object.freeze(Vantelisk);"},
};

TEST_P(GlobalBindings, ClobbersReachNoLaterFrame) {
  AfterEachClobber(kClobbers, [this] {
    auto result = NoItemFrameIsRight();
    return result ? InvertingItemIsRight() : result;
  });
}

TEST_P(GlobalBindings, StrictScriptsGetAnErrorAndTheBindingsStay) {
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", R"JS(
    attempt('assign', function () { 'use strict'; Vantelisk = 5; });
    attempt('delete', function () { 'use strict'; delete this.gl; }.bind(Function('return this')()));
    attempt('kept', function () { return typeof Vantelisk.RenderScreenQuad + ' ' + typeof gl.clear + ' ' +
                                         typeof ngl.CheckAndCreateRtt + ' ' + typeof StoryBoard; });)JS")}});
  ASSERT_GT(item, 0);
  RenderRgba(input_, kW, kH, {item});
  EXPECT_NE(ItemText(item, "assign").find("error: "), std::string::npos);
  EXPECT_NE(ItemText(item, "delete").find("error: "), std::string::npos);
  EXPECT_EQ(ItemText(item, "kept"), "function function function object");
}

KELO_ISOLATION_CONTEXTS(GlobalBindings);

}  // namespace
}  // namespace kelo::test
