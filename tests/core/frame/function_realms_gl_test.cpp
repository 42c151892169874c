// A script function runs in the realm it was made in, whoever calls it: a getter another item
// reads, a finalizer another item's collection runs, a coroutine resumed from anywhere, a source's
// method its bound target calls, a proxy or bound function the library calls. What such code does
// to "the" built-ins and global object (reached through literals and the Function constructor)
// is its own item's. StoryBoard's values cross between items as data. A realm brought back by its
// finalizers after its item went frees nothing twice and reaches nothing freed.
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

// Changes the built-ins and the global object of whatever realm it runs in, through what it
// makes rather than through names of its own.
constexpr const char kClobber[] =
    "function clobber() {"
    "  [].constructor.prototype.join = function () { return 'A'; };"
    "  ({}).constructor.prototype.toString = function () { return 'A'; };"
    "  (function () {}).constructor('return this')().mode = 'A';"
    "  return 1;"
    "}\n";

// What an item answers of its built-ins and global object.
constexpr const char kAnswers[] =
    "[[1, 2].join('-'), Object.prototype.toString.call([]), String(mode),"
    " String((function () {}).constructor('return this')().mode)].join('|')";
constexpr const char kExpected[] = "1-2|[object Array]|B|B";

// A witness item: bound targets call `visit(source)` in OnBind; GetParam('answers') answers.
std::string Witness(const std::string& on_bind = "") {
  return std::string("var mode = 'B';\n({ OnBind: function (s) { ") + on_bind +
         " return 1; },\n"
         "  GetParam: function (n) { if (n === 'gc') { Duktape.gc(); Duktape.gc(); return 'done'; }"
         " return " + kAnswers + "; } })";
}

using FunctionRealms = IsolationTest;

// Code of A run from B's call, in each way it can be: B's answers stay B's own.
TEST_P(FunctionRealms, AnotherItemsCodeRunsInItsOwnRealm) {
  const struct {
    const char* name;
    std::string source;   // item A
    std::string on_bind;  // what B, bound to A, does with A's object s
    bool collect;         // B collects garbage before it answers
    bool resume_in_a;     // A's own call runs afterwards
  } rows[] = {
      {"a getter B reads", std::string(kClobber) + "({ get trap() { return clobber(); } })", "s.trap;", false, false},
      {"a method B calls", std::string(kClobber) + "({ hit: function () { return clobber(); } })", "s.hit();",
       false, false},
      {"a finalizer B's collection runs",
       std::string(kClobber) +
           "for (var i = 0; i < 50; i++) { var o = {}; o.o = o; Duktape.fin(o, function () { clobber(); }); }\n"
           "o = null;\n({})",
       "", true, false},
      {"a coroutine made in B's call, resumed in A's",
       std::string(kClobber) +
           "var kept = null;\n"
           "({ spawn: function () { kept = new Duktape.Thread(function () { Duktape.Thread.yield(1); clobber(); });"
           " Duktape.Thread.resume(kept); },\n"
           "  GetParam: function () { Duktape.Thread.resume(kept); return 'resumed'; } })",
       "s.spawn();", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int alone = CreateItem({{"script.js", Witness()}});
    ASSERT_EQ(ItemText(alone, "answers"), kExpected);
    vkDestroyAllItems();

    const int a = CreateItem({{"script.js", row.source}});
    const int b = CreateItem({{"script.js", Witness(row.on_bind)}});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int sources[] = {a};
    EXPECT_EQ(vkBindItems(b, sources, 1), 1);
    if (row.collect) {
      EXPECT_EQ(ItemText(b, "gc"), "done");
    }
    if (row.resume_in_a) {
      EXPECT_EQ(ItemText(a, "x"), "resumed");
    }
    EXPECT_EQ(ItemText(b, "answers"), kExpected);
    vkDestroyItem(a);
    EXPECT_TRUE(InvertingItemIsRight());
    EXPECT_EQ(ItemText(b, "answers"), kExpected) << "after A is gone";
    const int later = CreateItem({{"script.js", Witness()}});
    EXPECT_EQ(ItemText(later, "answers"), kExpected) << "made after A is gone";
    vkDestroyAllItems();
    invert_ = 0;
  }
}

// A bound source's method runs in the source's realm: its join and its Array are its own.
TEST_P(FunctionRealms, ABoundSourcesMethodKeepsItsOwnBuiltIns) {
  const int source = CreateItem(
      {{"script.js", "Array.prototype.join = function () { return 'source join'; };\n"
                     "({ parts: function () { var p = [1, 2]; return p.join('-') + ' ' + (p instanceof Array) + ' ' +"
                     " (p.constructor === Array); } })"}});
  const int target = CreateItem(
      {{"script.js", "({ got: '', OnBind: function (s) { this.got = s.parts() + ' / ' + [1, 2].join('-'); return 1; },"
                     " GetParam: function () { return this.got; } })"}});
  int sources[] = {source};
  ASSERT_EQ(vkBindItems(target, sources, 1), 1);
  EXPECT_EQ(ItemText(target, "got"), "source join true true / 1-2");
}

// A callback the library calls through a proxy or a bound function runs in its item's realm.
TEST_P(FunctionRealms, CallablesTheLibraryCallsRunInTheirRealm) {
  const char* scripts[] = {
      "Array.prototype.join = function () { return 'own'; }; var mode = 'own';\n"
      "({ GetParam: new Proxy(function () { return [1].join() + ' ' +"
      " (function () {}).constructor('return this')().mode; }, {}) })",
      "Array.prototype.join = function () { return 'own'; }; var mode = 'own';\n"
      "({ GetParam: (function () { return [1].join() + ' ' + (function () {}).constructor('return this')().mode; })"
      ".bind(null) })",
  };
  for (const char* script : scripts) {
    const int item = CreateItem({{"script.js", script}});
    ASSERT_GT(item, 0);
    EXPECT_EQ(ItemText(item, "x"), "own own") << script;
  }
}

// StoryBoard's values cross as data: A gets a copy of B's variable in its own realm, what A does
// to it never reaches B, and a value that is not data is refused.
TEST_P(FunctionRealms, StoryBoardValuesCrossAsData) {
  const int b = CreateItem({{"script.js",
                             "var got = null;\n"
                             "({ GetVariable: function (v) { got = v; return { x: 1, list: [1, 2], seen: JSON.stringify(v) }; },"
                             "   GetParam: function () { return String(({}).stolen) + ' ' + [1, 2].join('-') + ' ' +"
                             " String(got && Object.getPrototypeOf(got) === Object.prototype); } })"}});
  ASSERT_GT(b, 0);
  constexpr uint32_t kEntity = 4242;
  g_context.m_entity_handles[Entity(kEntity)] = b;
  const int a = CreateItem(
      {{"script.js",
        "({ GetParam: function (n) {\n"
        "  if (n === 'fn') { try { StoryBoard.GetVariableValue(4242, function () {}); return 'taken'; }"
        "    catch (e) { return 'refused'; } }\n"
        "  var v = StoryBoard.GetVariableValue(4242, { ask: [1] });\n"
        "  var own = Object.getPrototypeOf(v) === Object.prototype && v.list instanceof Array;\n"
        "  Object.getPrototypeOf(v).stolen = 'A'; Object.getPrototypeOf(v.list).join = function () { return 'A'; };\n"
        "  v.list.push(3);\n"
        "  return own + ' ' + v.x + ' ' + v.seen; } })"}});
  ASSERT_GT(a, 0);
  EXPECT_EQ(ItemText(a, "v"), "true 1 {\"ask\":[1]}");
  EXPECT_EQ(ItemText(a, "v"), "true 1 {\"ask\":[1]}") << "B's variable is B's, not what A did to its copy";
  EXPECT_EQ(ItemText(b, "x"), "undefined 1-2 true");
  EXPECT_EQ(ItemText(a, "fn"), "refused");
  g_context.m_entity_handles.erase(Entity(kEntity));
}

// A realm that its finalizers bring back after its item went: collections and teardowns that finalize
// it again free nothing twice and reach nothing freed; the next item draws.
TEST_P(FunctionRealms, ARealmBroughtBackByItsFinalizersIsHarmless) {
  const char* finalizers[] = {"arm();", "gl.getError(); arm();"};
  const std::pair<const char*, void (*)()> endings[] = {
      {"vkDestroyAllItems twice",
       [] {
         vkDestroyAllItems();
         vkDestroyAllItems();
       }},
      {"vkDestroyAllItems and vkOnDeviceLost",
       [] {
         vkDestroyAllItems();
         vkOnDeviceLost();
       }},
  };
  for (const char* finalizer : finalizers) {
    for (const auto& [name, ending] : endings) {
      SCOPED_TRACE(std::string(finalizer) + ", then " + name);
      const int item = CreateItem(
          {{"script.js", std::string("function arm() { var o = {}; o.self = o; Duktape.fin(o, function () { ") +
                             finalizer + " }); }\narm();\n({ RenderNonFace: function () {} })"}});
      ASSERT_GT(item, 0);
      RenderRgba(input_, kW, kH, {item});
      vkDestroyItem(item);
      RenderRgba(input_, kW, kH, {});
      ending();
      invert_ = 0;
      EXPECT_TRUE(InvertingItemIsRight());
      vkDestroyAllItems();
    }
  }
}

KELO_ISOLATION_CONTEXTS(FunctionRealms);

}  // namespace
}  // namespace kelo::test
