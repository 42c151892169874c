// Host pixels handed to item scripts as textures: creation, refresh, size checks and deletion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/gl/gl_texture.h"
#include "core/api/kelo_c_api.h"
#include "modules/gltechnique/gltechnique_module.h"
#include "script/dukglue/dukglue.h"
#include "tests/core/item_fixture.h"

namespace kelo::test {
namespace {

// Keeps what SetParam receives under its name and answers `answer`; GetParam gives it back.
constexpr const char kHolder[] = R"(({
  answer: 1, params: {},
  GetParam: function (name) { calls.push('get ' + name); return this.params[name]; },
  SetParam: function (name, value) {
    calls.push('set ' + name + '=' + (typeof value === 'object' ? value.w + 'x' + value.h : value));
    this.params[name] = value;
    return this.answer;
  }
}))";

// Fixture whose item runs the recording script, so a test can compare the host's return value, the
// script calls made and the texture the script ends up holding.
class ItemTextures : public ItemTest {
 protected:
  // Runs once, before the first test's SetUp. The deletion test evaluates new GLTexture(), which
  // needs the module's class registered in the shared script context.
  static void SetUpTestSuite() { GLTechnique_module_init(&g_context.m_jscontext); }
  void SetUp() override {
    ItemTest::SetUp();
    item = Make(kHolder);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on handle 0.
    ASSERT_NE(item, 0);
    Script(item).push();
    PutLibraryGlobal("holder");
  }
  // The native texture the item's script holds under name.
  std::shared_ptr<GLTexture> Held(const char* name) {
    // Three values go on the script stack: the item's object, its params and the named entry. All
    // three are popped after the shared pointer is read, so the stack is left balanced. An entry
    // that is no native texture, such as the number 0 left by a deletion, gives an empty pointer.
    duk_context* c = g_context.m_jscontext.get();
    Script(item).push();
    duk_get_prop_string(c, -1, "params");
    duk_get_prop_string(c, -1, name);
    std::shared_ptr<GLTexture> t = dukglue::detail::read_shared_object<GLTexture>(c, -1);
    duk_pop_3(c);
    return t;
  }
  // Copies the image out at four bytes per pixel, so a 2x1 texture gives 8 bytes. A texture
  // without an image gives an empty vector instead of a read through null.
  static std::vector<uint8_t> Bytes(const GLTexture& t) {
    const uint8_t* p = t.getImg().get();
    return p ? std::vector<uint8_t>(p, p + static_cast<size_t>(t.getWidth()) * t.getHeight() * 4)
             : std::vector<uint8_t>();
  }
  int item = 0;
};

TEST_F(ItemTextures, FirstCallMakesATextureAndTheSameSizeRefreshesIt) {
  std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  LogCapture log;
  EXPECT_EQ(vkCreateTexForItem(item, "tex_pic", reinterpret_cast<const char*>(pixels.data()), 2, 1), 1);
  EXPECT_TRUE(log.Has("vkCreateTexForItem create new tex!")) << log.text();
  // GetParam comes first, because its answer decides between refreshing a held texture and making
  // a new one.
  EXPECT_EQ(Calls(), "get tex_pic,set tex_pic=2x1");
  std::shared_ptr<GLTexture> first = Held("tex_pic");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->lazy, 1);
  EXPECT_EQ(first->name, "tex_pic");
  EXPECT_EQ(Bytes(*first), pixels);

  log.Clear();
  pixels = {9, 9, 9, 9, 8, 8, 8, 8};
  EXPECT_EQ(vkCreateTexForItem(item, "tex_pic", reinterpret_cast<const char*>(pixels.data()), 2, 1), 1);
  EXPECT_TRUE(log.Has("vkCreateTexForItem update tex!")) << log.text();
  EXPECT_FALSE(log.Has("create new tex!"));
  // Shared pointers compare by address, so this shows the refresh wrote into the same object and
  // did not swap in an equal one.
  EXPECT_EQ(Held("tex_pic"), first);
  EXPECT_EQ(Bytes(*first), pixels);

  // Another size: a new texture of that size.
  log.Clear();
  const std::vector<uint8_t> bigger(2 * 2 * 4, 7);
  EXPECT_EQ(vkCreateTexForItem(item, "tex_pic", reinterpret_cast<const char*>(bigger.data()), 2, 2), 1);
  EXPECT_TRUE(log.Has("vkCreateTexForItem create new tex!"));
  std::shared_ptr<GLTexture> second = Held("tex_pic");
  ASSERT_TRUE(second);
  // The local first keeps the replaced texture alive, so the two addresses can't coincide through
  // reuse of freed memory.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->getHeight(), 2);
  EXPECT_EQ(first->lazy, 1);
}

// Sizes are checked in 64 bits before any script call; nothing is read past the image.
TEST_F(ItemTextures, BadSizesAndPointersAreRefusedBeforeTheScriptRuns) {
  const uint8_t pixel[4] = {};
  const char* p = reinterpret_cast<const char*>(pixel);
  // Each row defeats a different shortcut. -2 x -2 has the positive product 4; 65536 x 65536 is
  // 2^32, which is 0 in 32 bits; 46341 squared is 2147488281, just over the int32 maximum; and
  // 2^29 pixels times 4 bytes is 2^31, one more than that maximum. The real buffer holds a single
  // pixel.
  const struct {
    const char* what;
    const char* pixels;
    int width, height;
  } cases[] = {
      {"zero width", p, 0, 1},
      {"negative height", p, 1, -1},
      {"both negative", p, -2, -2},
      {"product beyond 32 bits", p, 65536, 65536},
      {"bytes beyond int32", p, 46341, 46341},
      {"bytes just beyond int32", p, 1 << 29, 1},
      {"null pixels", nullptr, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(vkCreateTexForItem(item, "tex_pic", c.pixels, c.width, c.height), 0);
    EXPECT_TRUE(log.Has("vkCreateTexForItem: invalid image")) << log.text();
    EXPECT_EQ(Calls(), "");
  }
  // A null name, handle 0 and a handle with no item also give 0, without a script call.
  EXPECT_EQ(vkCreateTexForItem(item, nullptr, p, 1, 1), 0);
  EXPECT_EQ(vkCreateTexForItem(0, "tex_pic", p, 1, 1), 0);
  EXPECT_EQ(vkCreateTexForItem(9999, "tex_pic", p, 1, 1), 0);
  EXPECT_EQ(Calls(), "");
}

TEST_F(ItemTextures, ScriptsThatDoNotTakeTheTexture) {
  const uint8_t pixel[4] = {};
  const char* p = reinterpret_cast<const char*>(pixel);
  // The calls column shows how far the host got. Without GetParam it stops quietly and never
  // reaches SetParam; a SetParam that returns undefined counts as a refusal; a throwing or
  // uncallable GetParam is logged and gives 0, with no exception reaching the caller.
  const struct {
    const char* what;
    const char* script;
    const char* line;  // empty: nothing logged at error level
    const char* calls;
  } cases[] = {
      {"no GetParam", "({ SetParam: function () { calls.push('set'); return 1; } })", "", ""},
      {"no SetParam", "({ GetParam: function () { calls.push('get'); } })", "vkCreateTexForItem set param error!",
       "get"},
      {"SetParam gives nothing", "({ GetParam: function () {}, SetParam: function () { calls.push('set'); } })",
       "vkCreateTexForItem set param error!", "set"},
      {"GetParam throws", "({ GetParam: function () { throw new Error('boom'); }, SetParam: function () { return 1; } })",
       "duk error:", ""},
      {"GetParam not callable", "({ GetParam: 3, SetParam: function () { return 1; } })", "duk error:", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the length to 0 empties the array in place, so scripts keep pushing to the same one.
    Eval("calls.length = 0;");
    const int handle = Make(c.script);
    ASSERT_NE(handle, 0);
    LogCapture log;
    EXPECT_EQ(vkCreateTexForItem(handle, "tex_pic", p, 1, 1), 0);
    if (*c.line) EXPECT_TRUE(log.Has(c.line)) << log.text();
    else EXPECT_FALSE(log.Has("error")) << log.text();
    EXPECT_EQ(Calls(), c.calls);
  }
}

TEST_F(ItemTextures, DeletingAsksTheScriptToDropTheTexture) {
  const uint8_t pixel[4] = {1, 2, 3, 4};
  ASSERT_EQ(vkCreateTexForItem(item, "tex_pic", reinterpret_cast<const char*>(pixel), 1, 1), 1);
  std::shared_ptr<GLTexture> held = Held("tex_pic");
  ASSERT_TRUE(held);
  // Creation leaves lazy at 1, so it is set to 0 here; the 1 checked below can then only come from
  // the deletion.
  held->lazy = 0;
  Eval("calls.length = 0;");
  EXPECT_EQ(vkDeleteTexForItem(item, "tex_pic"), 1);
  // The script is handed the number 0 in place of the texture, which makes it drop its reference.
  // The local held keeps the object readable afterwards.
  EXPECT_EQ(Calls(), "get tex_pic,set tex_pic=0");
  EXPECT_EQ(held->lazy, 1);
  EXPECT_FALSE(Held("tex_pic"));

  // Nothing held under the name (now the number 0): no SetParam call, nothing logged.
  Eval("calls.length = 0;");
  LogCapture log;
  EXPECT_EQ(vkDeleteTexForItem(item, "tex_pic"), 0);
  EXPECT_EQ(vkDeleteTexForItem(item, "tex_none"), 0);
  EXPECT_EQ(Calls(), "get tex_pic,get tex_none");
  EXPECT_FALSE(log.Has("set param error")) << log.text();

  // A script texture object of its own is not a texture the host made.
  Eval("calls.length = 0;");
  Eval("holder.params.tex_own = new GLTexture();");
  EXPECT_EQ(vkDeleteTexForItem(item, "tex_own"), 0);
  EXPECT_EQ(Calls(), "get tex_own");

  // SetParam answering 0: the error line, the texture still marked.
  ASSERT_EQ(vkCreateTexForItem(item, "tex_pic", reinterpret_cast<const char*>(pixel), 1, 1), 1);
  held = Held("tex_pic");
  held->lazy = 0;
  // The holder script returns this field from SetParam, so the next deletion is refused although
  // the script has already stored the 0.
  Eval("holder.answer = 0;");
  EXPECT_EQ(vkDeleteTexForItem(item, "tex_pic"), 0);
  EXPECT_TRUE(log.Has("vkDeleteTexForItem set param error!")) << log.text();
  EXPECT_EQ(held->lazy, 1);
  EXPECT_EQ(vkDeleteTexForItem(0, "tex_pic"), 0);
  EXPECT_EQ(vkDeleteTexForItem(item, nullptr), 0);
}

}  // namespace
}  // namespace kelo::test
