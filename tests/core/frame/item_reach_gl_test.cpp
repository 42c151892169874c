// What an item's code reaches when it runs in another item's call is its own: the call stack gives
// it none of the other's functions, the library reads its objects and errors for the other as data
// (no trap or getter of it runs), and a source both are bound to gives each target a view that
// writes nothing. B's answers and pictures are B's alone while A lives, after A goes and in a B
// made after, whatever A tries. StoryBoard refuses what cannot cross with a TypeError naming the
// call and the value.
#include <string>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "tests/support/item_packages.h"

namespace kelo::test {
namespace {

constexpr uint32_t kEntity = 4242;

// What A does to whatever it reaches: each object along the prototype chains of the functions the
// call stack gives it, and of the running thread, gets a probe and a toString of A's.
constexpr const char kReach[] =
    "function poke(o) {\n"
    "  for (var d = 0; o && d < 8; d++, o = Object.getPrototypeOf(o)) {\n"
    "    try { o.probe = 'A'; o.toString = function () { return 'A'; }; } catch (e) {}\n"
    "  }\n"
    "}\n"
    "function walk() {\n"
    "  for (var k = -1; k > -64; k--) { var a = Duktape.act(k); if (!a) break; poke(a['function']); }\n"
    "  poke(Duktape.Thread.current());\n"
    "  return 1;\n"
    "}\n";

// What B answers of its built-ins; it draws the input inverted only while they are its own.
constexpr const char kAnswers[] =
    "[String(({}).probe), String({}), [1, 2].join('-'), String(Duktape.Thread.prototype.probe),"
    " String((function () {}).probe)].join('|')";
constexpr const char kAlone[] = "undefined|[object Object]|1-2|undefined|undefined";

// B: bound to A it runs on_bind with A's object s (and keeps what it makes of it in `seen`).
std::string Witness(const std::string& on_bind = "") {
  return std::string("function answers() { return ") + kAnswers + "; }\n" +
         "({ opts: {}, seen: '',\n"
         "  OnBind: function (s) { " + on_bind + " return 1; },\n"
         "  RenderNonFace: function (f) { if (answers() === '" + kAlone + "')"
         " Vantelisk.RenderScreenQuad(\"" + kInvertShader +
         "\", {tex_in: Vantelisk.m_texid_raw_input}, this.opts); },\n"
         "  GetParam: function (n) {\n"
         "    if (n === 'gc') { Duktape.gc(); Duktape.gc(); return 'done'; }\n"
         "    if (n === 'story') { try { return String(StoryBoard.GetVariableValue(" + std::to_string(kEntity) +
         ", 1)); } catch (e) { return 'error'; } }\n"
         "    if (n === 'seen') return this.seen;\n"
         "    return answers(); } })";
}

// A source whose object a second target T tries to change for B.
constexpr const char kSource[] =
    "({ list: [1], greet: function (o) { return 'A greets ' + this.list.length; },"
    "  fail: function () { throw new Error('no'); },"
    "  GetParam: function () { return [this.greet(null), this.list.length, typeof this.greet.call,"
    " String(({}).probe)].join(','); } })";
constexpr const char kSourceAlone[] = "A greets 1,1,function,undefined";

// T: every way it has to change its source's object, its methods and their prototypes.
const std::string kSecondTarget = std::string(kReach) +
    "function evil(o) { poke(o); return 'T'; }\n"
    "({ OnBind: function (s) {\n"
    "  var tries = [\n"
    "    function () { s.greet = evil; },\n"
    "    function () { delete s.greet; },\n"
    "    function () { s.__proto__.greet = evil; },\n"
    "    function () { s.constructor.prototype.greet = evil; },\n"
    "    function () { s.greet.__proto__.call = evil; },\n"
    "    function () { s.list.push(evil); },\n"
    "    function () { s.list.__proto__.push = evil; },\n"
    "    function () { s.constructor.assign(s, { greet: evil }); },\n"
    "    function () { s.constructor.defineProperty(s.constructor.prototype, 'probe', { value: 'T' }); },\n"
    "    function () { Object.defineProperty(s, 'greet', { value: evil }); },\n"
    "    function () { try { s.fail(); } catch (e) {\n"
    "      e.__proto__.toString = evil; e.constructor.prototype.probe = 'T'; } },\n"
    "    function () { Duktape.fin(s, evil); }\n"
    "  ];\n"
    "  for (var i = 0; i < tries.length; i++) { try { tries[i](); } catch (e) {} }\n"
    "  return 1; } })";

struct Route {
  const char* name;
  std::string a;              // item A's script
  bool entity;                // A owns the entity B's StoryBoard call names
  std::string second_target;  // bound to A before B, when given
  std::string b_on_bind;      // B is bound to A when given
  const char* b_step;         // B's GetParam that makes A's code run in B's call, and what it gives
  const char* b_step_gives;
  const char* b_seen;         // what B makes of A's object
  const char* a_answers;      // A's own answers afterwards (how often its traps or getters ran), when checked
};

using ItemReach = IsolationTest;

TEST_P(ItemReach, AnotherItemsCodeReachesNothingOfB) {
  const Route routes[] = {
      {"A's finalizers, run by B's collection, walk the call stack",
       std::string(kReach) +
           "for (var i = 0; i < 50; i++) { var o = {}; o.o = o; Duktape.fin(o, function () { walk(); }); }\n"
           "o = null;\n({})",
       false, "", "", "gc", "done", "", nullptr},
      {"A's method, called by B bound to it, walks the call stack", std::string(kReach) + "({ walk: walk })", false,
       "", "this.seen = String(s.walk());", nullptr, nullptr, "1", nullptr},
      {"A's has and get traps, read for B's StoryBoard call",
       std::string(kReach) +
           "var runs = 0;\n"
           "new Proxy({ GetVariable: function () { return 1; }, GetParam: function () { return String(runs); } }, {"
           " has: function (t, k) { if (k !== 'GetParam') { runs++; walk(); } return k in t; },"
           " get: function (t, k) { if (k !== 'GetParam') { runs++; walk(); } return t[k]; } })",
       true, "", "", "story", "undefined", "", "0"},
      {"the stack getter of A's error, read for B's StoryBoard call",
       std::string(kReach) +
           "var runs = 0;\n"
           "({ GetVariable: function () { var e = new Error('x');"
           " Object.defineProperty(e, 'stack', { get: function () { runs++; walk(); return 'A'; } }); throw e; },"
           "  GetParam: function () { return String(runs); } })",
       true, "", "", "story", "error", "", "0"},
      {"A's thrown proxy, read for B's StoryBoard call",
       std::string(kReach) +
           "var runs = 0;\n"
           "({ GetVariable: function () { throw new Proxy({}, { get: function () { runs++; walk(); return 'A'; } }); },"
           "  GetParam: function () { return String(runs); } })",
       true, "", "", "story", "error", "", "0"},
      {"a second target of A changes A's object and methods", kSource, false, kSecondTarget,
       "this.seen = s.greet(this) + ',' + s.list.length + ',' + String(s.probe);", nullptr, nullptr,
       "A greets 1,1,undefined", kSourceAlone},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    const int alone = CreateItem({{"script.js", Witness()}});
    ASSERT_EQ(ItemText(alone, "answers"), kAlone);
    EXPECT_TRUE(FrameGives({alone}, Inverted(input_)));
    vkDestroyAllItems();

    const int a = CreateItem({{"script.js", route.a}});
    ASSERT_GT(a, 0);
    if (route.entity) g_context.m_entity_handles[Entity(kEntity)] = a;
    int sources[] = {a};
    int second = 0;
    if (!route.second_target.empty()) {
      second = CreateItem({{"script.js", route.second_target}});
      ASSERT_GT(second, 0);
      EXPECT_EQ(vkBindItems(second, sources, 1), 1);
    }
    const int b = CreateItem({{"script.js", Witness(route.b_on_bind)}});
    ASSERT_GT(b, 0);
    if (!route.b_on_bind.empty()) {
      EXPECT_EQ(vkBindItems(b, sources, 1), 1);
    }
    if (route.b_step) {
      EXPECT_EQ(ItemText(b, route.b_step), route.b_step_gives);
    }
    EXPECT_EQ(ItemText(b, "seen"), route.b_seen);
    if (route.a_answers) {
      EXPECT_EQ(ItemText(a, "answers"), route.a_answers) << "A's object is A's; nothing of A read for B ran";
    }
    EXPECT_EQ(ItemText(b, "answers"), kAlone);
    EXPECT_TRUE(FrameGives({b}, Inverted(input_)));

    g_context.m_entity_handles.erase(Entity(kEntity));
    vkDestroyItem(a);
    if (second) vkDestroyItem(second);
    EXPECT_EQ(ItemText(b, "gc"), "done");
    EXPECT_EQ(ItemText(b, "answers"), kAlone) << "after A is gone";
    EXPECT_TRUE(FrameGives({b}, Inverted(input_))) << "after A is gone";
    const int later = CreateItem({{"script.js", Witness()}});
    EXPECT_EQ(ItemText(later, "answers"), kAlone) << "made after A is gone";
    EXPECT_TRUE(FrameGives({later}, Inverted(input_))) << "made after A is gone";
    vkDestroyAllItems();
  }
}

// A target reads its source's object, calls its methods (which change the source's own state as
// the source's code does) and gets the same view each time it is handed the source; its own natives
// read through the view, and every write of its own, or call of the source's natives, is a
// TypeError, and the source sees none of them.
TEST_P(ItemReach, ATargetReadsAndCallsItsSourceAndWritesNothingOfIt) {
  const int source = CreateItem(
      {{"script.js",
        "({ n: 1, list: [1, 2], nested: { deep: 'yes' }, get computed() { return this.n * 10; },\n"
        "  bump: function () { this.n++; this.list.push(this.n); return this.n; },\n"
        "  fail: function () { throw new RangeError('from A'); },\n"
        "  GetParam: function () { return [this.n, this.list.join('-'), this.nested.deep,"
        " typeof Object.prototype.evil].join(','); } })"}});
  const int target = CreateItem(
      {{"script.js",
        "function attempt(fn) { try { fn(); return 'wrote'; } catch (e) {"
        " return e.name === 'TypeError' ? 'refused' : 'other'; } }\n"
        "({ kept: null, r: '',\n"
        "  OnBind: function (s) { this.kept = s; var r = [];\n"
        "    r.push(s.n, s.computed, s.nested.deep, s.list.length, Array.isArray(s.list),"
        " Object.keys(s).indexOf('nested') >= 0, JSON.stringify(s.list), s.nested === s.nested);\n"
        "    r.push(s.bump(), s.n, Array.prototype.join.call(s.list, '-'));\n"
        "    r.push(attempt(function () { s.n = 5; }), attempt(function () { delete s.n; }),"
        " attempt(function () { s.nested.deep = 'no'; }), attempt(function () { s.list.push(9); }),"
        " attempt(function () { s.__proto__.evil = 1; }), attempt(function () { s.list.reverse(); }));\n"
        "    try { s.fail(); } catch (e) { r.push(e.message); }\n"
        "    this.r = r.join(','); return 1; },\n"
        "  OnUnbind: function (s) { this.r = 'same view: ' + (s === this.kept); return 1; },\n"
        "  GetParam: function () { return this.r; } })"}});
  ASSERT_GT(source, 0);
  ASSERT_GT(target, 0);
  int sources[] = {source};
  ASSERT_EQ(vkBindItems(target, sources, 1), 1);
  EXPECT_EQ(ItemText(target, "r"),
            "1,10,yes,2,true,true,[1,2],true,2,2,1-2-2,refused,refused,refused,refused,refused,refused,from A");
  EXPECT_EQ(ItemText(source, "x"), "2,1-2-2,yes,undefined");
  ASSERT_EQ(vkUnbindItems(target, sources, 1), 1);
  EXPECT_EQ(ItemText(target, "r"), "same view: true");
  // The source's error a target lets through is logged as what it says.
  const int careless = CreateItem({{"script.js", "({ OnBind: function (s) { s.fail(); return 1; } })"}});
  LogCapture log;
  EXPECT_EQ(vkBindItems(careless, sources, 1), 0);
  EXPECT_TRUE(log.Has("duk error:RangeError: from A")) << log.text();
}

// A value StoryBoard cannot carry between items is refused with a TypeError of the caller's realm
// whose text names the call and the value, and no source file of the library.
TEST_P(ItemReach, StoryBoardRefusalsAreTypeErrors) {
  const int a = CreateItem(
      {{"script.js",
        "({ GetVariable: function (v) { return v === 'fn' ? function () {} : { get x() { return 1; } }; },"
        "   SetCollisionState: function () { return 1; } })"}});
  ASSERT_GT(a, 0);
  g_context.m_entity_handles[Entity(kEntity)] = a;
  const std::string e = std::to_string(kEntity);
  const struct {
    std::string call;
    const char* message;
  } rows[] = {
      {"StoryBoard.GetVariableValue(" + e + ", function () {})",
       "StoryBoard.GetVariableValue: argument 2 cannot cross between items (a function)"},
      {"StoryBoard.GetVariableValue(" + e + ", 'fn')",
       "StoryBoard.GetVariableValue: what GetVariable returned cannot cross between items (a function)"},
      {"StoryBoard.GetVariableValue(" + e + ", 'accessor')",
       "StoryBoard.GetVariableValue: what GetVariable returned cannot cross between items (an accessor)"},
      {"StoryBoard.SetCollisionState(" + e + ", [function () {}])",
       "StoryBoard.SetCollisionState: argument 2 cannot cross between items (a function)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    const int b = CreateItem(
        {{"script.js", "({ GetParam: function () { try { " + row.call + "; return 'taken'; } catch (e) {"
                       " return [e instanceof TypeError, e.message,"
                       " /\\.(cpp|c|h):|duktape/.test(e.stack)].join('|'); } } })"}});
    ASSERT_GT(b, 0);
    EXPECT_EQ(ItemText(b, "x"), std::string("true|") + row.message + "|false");
    vkDestroyItem(b);
  }
  g_context.m_entity_handles.erase(Entity(kEntity));
}

KELO_ISOLATION_CONTEXTS(ItemReach);

}  // namespace
}  // namespace kelo::test
