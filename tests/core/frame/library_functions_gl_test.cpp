// What the library registers (the functions of Vantelisk, gl, ngl and the constructors, the class
// prototypes' methods and accessors) is shared by every item: one item that assigns, deletes,
// redefines or re-links it changes nothing for later items. Nor does one that replaces the
// engine's JSON functions, which the library's loaders never call. After each attempt, later items
// draw right through the public calls, also across the teardowns.
#include <string>
#include <vector>

#include "duktape.h"
#include "core/kelo_context.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

// Each attempt is made from script.js itself and from a frame callback; an attempt that throws
// (defineProperty on a non-configurable property) is caught, so the rest of the row still runs.
constexpr Clobber kClobbers[] = {
    {"a Vantelisk function",
     "Vantelisk.RenderScreenQuad = 5; delete Vantelisk.RenderScreenQuad;"
     "Vantelisk.Map2Array = function () { return ['forged']; };"
     "try { Object.defineProperty(Vantelisk, 'RenderScreenQuad', { value: 5 }); } catch (e) {}"
     "try { Object.setPrototypeOf(Vantelisk, null); } catch (e) {}"},
    {"a gl function and constant",
     "gl.clear = 5; delete gl.clearColor; try { gl.COLOR_BUFFER_BIT = 0; } catch (e) {}"
     "try { Object.defineProperty(gl, 'clear', { value: function () {} }); } catch (e) {}"
     "try { Object.defineProperty(gl, 'COLOR_BUFFER_BIT', { value: 0 }); } catch (e) {}"},
    {"the gl object's prototype",
     "var p = Object.getPrototypeOf(gl);"  // null once an earlier case cut it
     "if (p) { p.clear = 5; delete p.clearColor; try { Object.defineProperty(p, 'clear', { value: 5 }); } catch (e) {} }"
     "Object.setPrototypeOf(gl, null);"},
    {"an ngl function",
     "ngl.CheckAndCreateTec = 5; delete ngl.CheckAndCreateTec;"
     "try { Object.defineProperty(ngl, 'CheckAndCreateTec', { get: function () { return 0; } }); } catch (e) {}"},
    {"a class prototype's methods",
     "var t = Object.getPrototypeOf(ngl.CheckAndCreateTec('clobbered'));"
     "t.DrawScreenQuad = 5; delete t.SetFragmentShader;"
     "try { Object.defineProperty(t, 'SetTexture2D', { value: 5 }); } catch (e) {}"
     "try { Object.setPrototypeOf(t, null); } catch (e) {}"
     "try { t.SetVarying = function () {}; } catch (e) {}"},
    {"a constructor's prototype",
     "GLTexture.prototype = {}; delete GLTexture.prototype;"
     "try { Object.setPrototypeOf(GLTexture.prototype, null); } catch (e) {}"
     "try { Object.defineProperty(GLTexture.prototype, 'w', { value: 99 }); } catch (e) {}"
     "try { Object.defineProperty(Object.getPrototypeOf(GLTexture.prototype), 'w', { value: 99 }); } catch (e) {}"},
    {"JSON.parse", "JSON.parse = function () { return { name: 'forged', fps: -1 }; };"},
    {"JSON.stringify", "JSON.stringify = function () { throw new Error('forged'); };"},
};

// Draws the inverted input through an ngl technique and its class's methods.
constexpr const char kTechniqueScript[] = R"JS(({ RenderNonFace: function (f) {
  var t = ngl.CheckAndCreateTec('inverting');
  t.SetFragmentShader('void main(){ vec4 c = texture2D(tex_in, st); gl_FragColor = vec4(1.0 - c.rgb, 1.0); }');
  t.SetTexture2D('tex_in', Vantelisk.m_texid_raw_input);
  t.DrawScreenQuad();
} }))JS";

// Fills the frame with one colour through gl.
constexpr const char kClearScript[] = R"JS(({ RenderNonFace: function (f) {
  gl.clearColor(1.0, 0.0, 1.0, 1.0);
  gl.clear(gl.COLOR_BUFFER_BIT);
} }))JS";

// Reports what the animation loader gives for its package's description in a frame, a new
// texture's accessor and the flat array of an object.
constexpr const char kLoaderScript[] = R"JS(({ r: {},
  RenderNonFace: function (f) {
    var d = Vantelisk.LoadAnimationData('anim.json', 0, 'frames.bin');
    this.r.anim = d.name + ' ' + d.fps + ' ' + ('frames_local' in d);
    this.r.texture = String(new GLTexture().w);
    this.r.map = Vantelisk.Map2Array({ a: 1, b: 'x' }).join(',') + ' ' + Vantelisk.Map2Array(0).length;
  },
  GetParam: function (n) { return this.r[n] === undefined ? '' : this.r[n]; } }))JS";

class LibraryFunctions : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    duk_context* ctx = g_context.m_jscontext.get();
    duk_get_global_string(ctx, "JSON");
    json_ = DukValue::take_from_stack(ctx, -1);
    parse_ = json_["parse"].as_object();
    stringify_ = json_["stringify"].as_object();
  }
  // The engine's JSON functions back, so each case starts from set-up's heap.
  void RestoreJson() {
    duk_context* ctx = g_context.m_jscontext.get();
    json_.push();
    parse_.push();
    duk_put_prop_string(ctx, -2, "parse");
    stringify_.push();
    duk_put_prop_string(ctx, -2, "stringify");
    duk_pop(ctx);
  }

  ::testing::AssertionResult LaterItemsAreRight() {
    const int technique = CreateItem({{"script.js", kTechniqueScript}});
    const int clear = CreateItem({{"script.js", kClearScript}});
    const int loader = CreateItem({{"script.js", kLoaderScript},
                                   {"anim.json", R"({"name": "wave", "fps": 30})"},
                                   {"frames.bin", std::string(8, '\0')}});
    if (technique <= 0 || clear <= 0 || loader <= 0) return ::testing::AssertionFailure() << "no later item";
    auto result = InvertingItemIsRight();
    if (result) result = FrameGives({technique}, Inverted(input_));
    if (result) result = FrameGives({clear}, Filled(255, 0, 255));
    if (result) result = FrameGives({loader}, input_);
    if (result && ItemText(loader, "anim") != "wave 30 true")
      result = ::testing::AssertionFailure() << "LoadAnimationData gave " << ItemText(loader, "anim");
    if (result && ItemText(loader, "texture") != "0")
      result = ::testing::AssertionFailure() << "a new texture's width reads " << ItemText(loader, "texture");
    if (result && ItemText(loader, "map") != "a,1,b,x 0")
      result = ::testing::AssertionFailure() << "Map2Array gave " << ItemText(loader, "map");
    if (result) result = NoItemFrameIsRight();
    for (int item : {technique, clear, loader}) vkDestroyItem(item);
    return result;
  }

  std::vector<uint8_t> Filled(uint8_t r, uint8_t g, uint8_t b) const {
    std::vector<uint8_t> out(input_.size());
    for (size_t i = 0; i < out.size(); i += 4) {
      out[i] = r;
      out[i + 1] = g;
      out[i + 2] = b;
      out[i + 3] = 255;
    }
    return out;
  }

  DukValue json_, parse_, stringify_;
};

TEST_P(LibraryFunctions, NoItemChangesThemForLaterItems) {
  ASSERT_TRUE(LaterItemsAreRight());
  AfterEachClobber(kClobbers, [this] {
    auto result = LaterItemsAreRight();
    RestoreJson();
    return result;
  });
}

// A strict script gets an error for each attempt on a method, constant or class of the library;
// the functions on Vantelisk and ngl, and what a script adds to those objects, are its realm's own
// to change.
TEST_P(LibraryFunctions, StrictAttemptsThrowAndScriptsOwnPropertiesStayWritable) {
  const int item = CreateItem({{"script.js", AttemptingScript("RenderNonFace", R"JS(
    attempt('function', function () { 'use strict'; Vantelisk.RenderScreenQuad = 5; });
    attempt('delete', function () { 'use strict'; delete ngl.QueryRtt; });
    attempt('method', function () { 'use strict'; gl.clear = 5; });
    attempt('constant', function () { 'use strict'; gl.COLOR_BUFFER_BIT = 0; });
    attempt('console', function () { 'use strict'; console.log = 5; });
    attempt('prototype', function () { 'use strict'; GLTexture.prototype = {}; });
    attempt('kept', function () { return typeof Vantelisk.RenderScreenQuad + ' ' + typeof ngl.QueryRtt + ' ' +
                                         typeof gl.clear + ' ' + gl.COLOR_BUFFER_BIT + ' ' + typeof console.log; });
    attempt('own', function () {
      'use strict';
      Vantelisk.own_value = 1; Vantelisk.own_value = 2; gl.own_helper = function () { return 3; };
      var r = Vantelisk.own_value + gl.own_helper();
      delete Vantelisk.own_value; delete gl.own_helper;
      return r + ' ' + ('own_value' in Vantelisk);
    });)JS")}});
  ASSERT_GT(item, 0);
  RenderRgba(input_, kW, kH, {item});
  for (const char* step : {"method", "constant", "console", "prototype"})
    EXPECT_NE(ItemText(item, step).find("error: "), std::string::npos) << step << ": " << ItemText(item, step);
  for (const char* step : {"function", "delete"})
    EXPECT_EQ(ItemText(item, step).find("error: "), std::string::npos) << step << ": " << ItemText(item, step);
  EXPECT_EQ(ItemText(item, "kept"), "number undefined function 16384 function");
  EXPECT_EQ(ItemText(item, "own"), "5 false");
}

KELO_ISOLATION_CONTEXTS(LibraryFunctions);

}  // namespace
}  // namespace kelo::test
