// The script class "BeautificationController" on the library's own heap after set-up on a GL
// context: construction and loading from the item's own package, the binding's errors, argument
// conversion, independent instances and finalization with the item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/core/log_capture.h"
#include "tests/modules/beautify/beauty_package.h"

namespace kelo::test {
namespace {

class BeautyScript : public LibraryGLTest {
 protected:

  // Runs the text on the library's own script heap and returns its last value. dukglue throws a
  // C++ exception if the script fails, so text that is expected to fail goes through ErrorOf.
  static DukValue Eval(const std::string& text) {
    return dukglue_peval<DukValue>(g_context.m_jscontext.get(), text.c_str());
  }
  // The message of the error the statements throw, or "none".
  static std::string ErrorOf(const std::string& statements) {
    // The catch turns the script error into an ordinary string before it can reach C++. The
    // wrapping function is what makes return legal and keeps variables of the statements out of
    // the global object.
    return Eval("(function(){ try { " + statements + " } catch (e) { return e.message; } return 'none'; })()")
        .as_string();
  }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST_F(BeautyScript, EachItemsControllerLoadsItsOwnPackage) {
  ScenePackage first = BeautyPackage();
  first.Set("face_warp.glsl", "// first item\n");
  ScenePackage second = BeautyPackage();
  second.Set("face_warp.glsl", "// second item\n");
  // Both items exist before anything is checked, so a controller that had picked up the other
  // item's package would show the wrong shader text below.
  const int a = MakeBeautyItem(first);
  const int b = MakeBeautyItem(second);
  ASSERT_GE(a, 1);
  ASSERT_GE(b, 1);
  EXPECT_EQ(ItemLoaded(a), 1);
  EXPECT_EQ(ItemLoaded(b), 1);
  BeautificationController* ca = ItemController(a);
  BeautificationController* cb = ItemController(b);
  ASSERT_TRUE(ca && cb);
  EXPECT_NE(ca, cb);
  EXPECT_EQ(ca->shader_sources.at("s_face_warp_shader"), "// first item\n");
  EXPECT_EQ(cb->shader_sources.at("s_face_warp_shader"), "// second item\n");
  // The item's parameters reach its controller through its script.
  EXPECT_EQ(vkItemSetParamd(a, "blur_level", 0.25), 1);
  EXPECT_EQ(vkItemSetParams(a, "filter_name", "whiten"), 1);
  EXPECT_EQ(ca->params.blur_level, 0.25f);
  EXPECT_EQ(ca->params.filter_name, "whiten");
  // The second controller still has its initial value, so the parameter set through handle a went
  // to that item alone.
  EXPECT_EQ(cb->params.blur_level, 0.f);
}

TEST_F(BeautyScript, TheClassAndItsTenMethods) {
  EXPECT_EQ(Eval("typeof BeautificationController").as_string(), "function");
  // The methods sit one level above BeautificationController.prototype, hence the getPrototypeOf.
  // The joined string also fixes the order of the names, so adding a method or moving one changes
  // this test.
  EXPECT_EQ(Eval("Object.getOwnPropertyNames(Object.getPrototypeOf(BeautificationController.prototype)).join()")
                .as_string(),
            "LoadResource,FilterImage,FilterImage2,CheckBackgroundGreen,CheckBackgroundGreen2,FaceWarp,"
            "BeautifyImage,VideoFilters,SetParamD,SetParamS");
  // The constructor takes no arguments and SetParamD takes two, and the test checks the sum of
  // their lengths.
  EXPECT_EQ(Eval("BeautificationController.length + new BeautificationController().SetParamD.length").as_double(), 2.0);
}

TEST_F(BeautyScript, TheBindingsErrors) {
  // Starts before the cases so that it sees each constructor call they make.
  LogCapture log;
  const struct {
    const char* statements;
    const char* message;
  } cases[] = {
      {"BeautificationController();", "Constructor must be called with new T()."},
      {"BeautificationController.prototype.SetParamD.call({}, 'blur_level', 1);", "Invalid native object for 'this'"},
      {"new BeautificationController().SetParamD('blur_level');", "Argument 1: expected float, got undefined"},
      {"new BeautificationController().SetParamD(3, 1);", "Argument 0: expected std::string, got number"},
      {"new BeautificationController().SetParamS('filter_name', {});", "Argument 1: expected std::string, got object"},
  };
  // Arguments are numbered from 0, so a missing value after the name is reported as argument 1. A
  // number is not turned into a string for the name, nor an object for the value.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.statements), c.message) << c.statements;
  // The refused constructor call made no controller.
  EXPECT_EQ(Count(log.text(), "BeautificationController::BeautificationController called"), 3u);
}

TEST_F(BeautyScript, ArgumentsAreConvertedAsTheReadersSay) {
  const int handle = MakeBeautyItem(BeautyPackage(),
                                    std::string("(function () { var c = new BeautificationController();"
                                                " c.LoadResource();"
                                                " return { controller: c,"
                                                "   on: c.SetParamD('blur_level', true, 'ignored'),"
                                                "   off: c.SetParamD('sharpen', false),"
                                                "   cut: c.SetParamS('filter_name', 'mitao3\\u0000tail'),"
                                                "   unknown: c.SetParamD('Blur_level', 1) }; })()"));
  ASSERT_GE(handle, 1);
  BeautificationController* c = ItemController(handle);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ScriptGetInt(ItemScript(handle), "on"), 1);
  EXPECT_EQ(c->params.blur_level, 1.f);
  EXPECT_EQ(ScriptGetInt(ItemScript(handle), "off"), 1);
  EXPECT_EQ(c->params.sharpen, 0.f);
  EXPECT_EQ(ScriptGetInt(ItemScript(handle), "cut"), 1);
  // The string ends at its first zero character, so "mitao3" plus a tail still names the loaded
  // filter.
  EXPECT_EQ(c->params.filter_name, "mitao3");
  // Parameter names are matched with letter case, so 'Blur_level' is unknown and returns 0.
  EXPECT_EQ(ScriptGetInt(ItemScript(handle), "unknown"), 0);
}

TEST_F(BeautyScript, TwoInstancesAreIndependent) {
  const int handle = MakeBeautyItem(BeautyPackage(), std::string("(function () {"
                                                                 " var a = new BeautificationController();"
                                                                 " var b = new BeautificationController();"
                                                                 " a.LoadResource(); a.SetParamD('blur_level', 0.3);"
                                                                 " b.SetParamD('face_shape', 6.5);"
                                                                 " return { a: a, b: b }; })()"));
  ASSERT_GE(handle, 1);
  BeautificationController* a = NativeController(ScriptGetValue(ItemScript(handle), "a"));
  BeautificationController* b = NativeController(ScriptGetValue(ItemScript(handle), "b"));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->params.blur_level, 0.3f);
  // 4 is the initial face_shape, untouched by the 6.5 given to b. There the fraction is dropped,
  // which gives 6.
  EXPECT_EQ(a->params.face_shape, 4);
  EXPECT_EQ(b->params.blur_level, 0.f);
  EXPECT_EQ(b->params.face_shape, 6);
  EXPECT_EQ(a->shader_sources.size(), 73u);
  // Constructing a controller loads nothing; resources arrive with LoadResource and belong to the
  // instance it was called on.
  EXPECT_TRUE(b->shader_sources.empty());
  EXPECT_TRUE(b->textures.empty());
}

TEST_F(BeautyScript, ADestroyedItemsControllerIsDestroyedOnce) {
  const int handle = MakeBeautyItem(BeautyPackage());
  ASSERT_GE(handle, 1);
  ASSERT_NE(ItemController(handle), nullptr);
  // A texture the controller shares with the item outlives both.
  std::shared_ptr<GLTexture> black = ItemController(handle)->textures.at("tex_dummy_mask").texture;
  LogCapture log;
  // This call does not release the item at once, so a garbage collection straight after it finds
  // the controller still in use. DestroyAllItems below is what lets go of it.
  vkDestroyItem(handle);
  duk_gc(g_context.m_jscontext.get(), 0);
  EXPECT_EQ(Count(log.text(), "BeautificationController::~BeautificationController called"), 0u);  // only queued
  g_context.DestroyAllItems();
  // Duktape may run a finalizer in one collection and free the object in a later one, so two
  // passes are made. The count of 1 afterwards also rules out a second destruction.
  duk_gc(g_context.m_jscontext.get(), 0);
  duk_gc(g_context.m_jscontext.get(), 0);
  EXPECT_EQ(Count(log.text(), "BeautificationController::~BeautificationController called"), 1u);
  // Controller and item have both given up their references, and the test holds the last one, so
  // the texture can still be read.
  EXPECT_EQ(black.use_count(), 1);
  EXPECT_EQ(black->getWidth(), 4);
}

}  // namespace
}  // namespace kelo::test
