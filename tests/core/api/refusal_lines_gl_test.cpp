// The lines a host reads when a call fails: each refusal and error line begins with the exported
// call the host made, never with a function of the library's own, and a script error says which
// item threw, by its handle and name, in one line of the log. Each refusal is one line naming what
// was refused: a creation stopped by its budget wherever the stop falls, a scene nested too deep,
// a native refused in a binding callback (or nothing, where the item catches its script error).
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/kelo.h"
#include "script/script_budget.h"
#include "support/gl_test.h"
#include "support/item_packages.h"
#include "tests/exports/avatar_host.h"
#include "utils/log.h"

namespace kelo::test {
namespace {

using Bytes = std::vector<unsigned char>;

// The warnings and errors logged while in scope, each as "level|text".
class Refusals {
 public:
  Refusals() : level_(Log::Instance()->GetLogLevel()) {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    sink_->set_pattern("%l|%v");
    sink_->set_level(spdlog::level::warn);
    Log::Instance()->Current()->sinks().push_back(sink_);
    Log::Instance()->SetLogLevel(0);
  }
  ~Refusals() {
    auto& sinks = Log::Instance()->Current()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    Log::Instance()->SetLogLevel(level_);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) {
      const size_t bar = line.find('|');
      if (bar != std::string::npos) lines.push_back(line.substr(bar + 1));
      else if (!lines.empty()) lines.back() += "\n" + line;  // a script error's stack
    }
    return lines;
  }

 private:
  int level_;
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

Bytes Random(size_t size) {
  std::mt19937 rng(5);
  Bytes out(size);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

int Create(const Bytes& package) { return vkCreateItemFromPackage(package.data(), static_cast<int>(package.size())); }

int ScriptItem(const std::string& script) { return Create(PlainPackage({{"script.js", script}})); }

// A line names the call when it begins with it (followed by ": ", or by a space where the line's
// own text names it first), and names no function of the library's after it
// (a word followed by ": " or "(": "SetSceneParam: ...", "vkRenderItemsEx2_Impl: ..."). The
// package refusals' "Error: -2: ..." is the refusal's own text, not a function.
::testing::AssertionResult NamesTheCall(const std::string& line, const std::string& api) {
  if (line.compare(0, api.size(), api) != 0 || line.size() == api.size() ||
      (line[api.size()] != ':' && line[api.size()] != ' '))
    return ::testing::AssertionFailure() << "\"" << line << "\" does not begin with " << api;
  static const std::regex kFunction(R"(^([A-Za-z_][A-Za-z0-9_:]*)(: |\())");
  std::smatch m;
  const size_t from = line.compare(api.size(), 2, ": ") == 0 ? api.size() + 2 : api.size() + 1;
  const std::string rest = line.substr(from);
  if (std::regex_search(rest, m, kFunction) && m[1] != "Error" && m[1] != "item")
    return ::testing::AssertionFailure() << "\"" << line << "\" names " << m[1] << " after " << api;
  return ::testing::AssertionSuccess();
}

class RefusalLines : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
    ASSERT_EQ(vkSetPackageKeys(nullptr, 0, nullptr, 0, nullptr, 0), 1);
  }
  void TearDown() override {
    vkDestroyAllItems();
    vkDestroyLibData();
    GLTest::TearDown();
  }

  struct Case {
    const char* api;
    std::function<void()> call;
  };

  // Each call logs at least one warning or error, and every one names the call.
  static void ExpectNamed(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.api);
      Refusals log;
      c.call();
      const std::vector<std::string> lines = log.Lines();
      EXPECT_FALSE(lines.empty()) << "no line";
      for (const std::string& line : lines) EXPECT_TRUE(NamesTheCall(line, c.api));
    }
  }
};

TEST_F(RefusalLines, PackagesModelsKeysAndItemCallsNameTheCall) {
  const Bytes random = Random(4096), short_bytes(21, 7), no_script = PlainPackage({{"readme.txt", "no script"}});
  int item = ScriptItem("({ SetParam: function () { return 1; } })");
  ASSERT_GE(item, 1);
  const int bad = 9999;
  ExpectNamed({
      {"vkCreateItemFromPackage", [&] { EXPECT_EQ(Create(random), 0); }},
      {"vkCreateItemFromPackage", [&] { EXPECT_EQ(Create(short_bytes), 0); }},
      {"vkCreateItemFromPackage", [&] { EXPECT_EQ(Create(no_script), 0); }},
      {"vkCreateItemFromPackage", [&] { EXPECT_EQ(ScriptItem("throw new Error('at load')"), 0); }},
      {"vkCreateItemFromPackage", [&] { EXPECT_EQ(vkCreateItemFromPackage(nullptr, 10), 0); }},
      {"vkCreateLiteItemFromPackage",
       [&] { EXPECT_EQ(vkCreateLiteItemFromPackage(1, random.data(), int(random.size())), 0); }},
      {"vkLoadAIModelFromPackage",
       [&] { EXPECT_NE(vkLoadAIModelFromPackage(random.data(), int(random.size()), 1), 1); }},
      {"vkLoadAIModelFromPackage", [&] { EXPECT_EQ(vkLoadAIModelFromPackage(random.data(), 3, 1), -1); }},
      {"vkLoadAIModelFromPackage", [&] { EXPECT_EQ(vkLoadAIModelFromPackage(nullptr, 64, 1), -1); }},
      {"vkPreprocessAIModelFromPackage",
       [&] { EXPECT_EQ(vkPreprocessAIModelFromPackage(random.data(), int(random.size()), 1), 0); }},
      {"vkSetPackageKeys", [&] { EXPECT_EQ(vkSetPackageKeys(random.data(), 5, nullptr, 0, nullptr, 0), 0); }},
      {"vkSetCacheDirectory", [&] { vkSetCacheDirectory(""); }},
      {"vkBindItems", [&] { EXPECT_EQ(vkBindItems(bad, &item, 1), 0); }},
      {"vkUnbindItems", [&] { EXPECT_EQ(vkUnbindItems(bad, &item, 1), 0); }},
      {"vkUnbindAllItems", [&] { EXPECT_EQ(vkUnbindAllItems(bad), 0); }},
      {"vkBindItems", [&] { EXPECT_EQ(vkBindItems(item, &item, 1), 0); }},  // no OnBind
  });
}

// The item calls the library refuses before the item is asked, each with one line naming the cause.
TEST_F(RefusalLines, ItemParameterRefusalsAreOneLineEach) {
  const int live = ScriptItem("({ SetParam: function () { return 1; } })");
  const int gone = ScriptItem("({ SetParam: function () { return 1; } })");
  ASSERT_GE(live, 1);
  ASSERT_GE(gone, 1);
  vkDestroyItem(gone);
  std::vector<uint8_t> in(4 * 4 * 4, 90), out(in.size());
  ASSERT_GT(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), 4, 4, 0,
                             nullptr, 0, 0x1F0, nullptr),
            0);
  double values[] = {1, std::nan(""), 3};
  const unsigned char bytes[] = {1, 2};
  const char rgba[4] = {1, 2, 3, 4};
  const struct {
    const char* api;
    std::function<int()> call;
    const char* cause;
  } cases[] = {
      {"vkItemSetParamd", [&] { return vkItemSetParamd(live, "level", std::nan("")); }, "nan is no value for \"level\""},
      {"vkItemSetParamd", [&] { return vkItemSetParamd(live, "level", HUGE_VAL); }, "inf is no value"},
      {"vkItemSetParamd", [&] { return vkItemSetParamd(gone, "level", 1); }, "names no item"},
      {"vkItemSetParamd", [&] { return vkItemSetParamd(9999, "level", 1); }, "9999 names no item"},
      {"vkItemSetParamd", [&] { return vkItemSetParamd(live, nullptr, 1); }, "no parameter name"},
      {"vkItemSetParamu64", [&] { return vkItemSetParamu64(0, "level", 1); }, "0 names no item"},
      {"vkItemSetParamdv", [&] { return vkItemSetParamdv(live, "colour", values, 3); }, "element 1 (nan)"},
      {"vkItemSetParamdv", [&] { return vkItemSetParamdv(live, "colour", nullptr, 3); }, "3 values at null"},
      {"vkItemSetParamdv", [&] { return vkItemSetParamdv(live, "colour", values, -1); }, "a count of -1"},
      {"vkItemSetParamu8v", [&] { return vkItemSetParamu8v(-4, "mask", bytes, 2); }, "-4 names no item"},
      {"vkItemSetParams", [&] { return vkItemSetParams(live, "name", nullptr); }, "no value (null)"},
      {"vkCreateTexForItem", [&] { return vkCreateTexForItem(9999, "image", rgba, 1, 1); }, "names no item"},
      {"vkDeleteTexForItem", [&] { return vkDeleteTexForItem(live, nullptr); }, "no parameter name"},
      {"vkDestroyItem", [&] { vkDestroyItem(gone); return 0; }, "names no item"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.api) + ": " + c.cause);
    Refusals log;
    EXPECT_EQ(c.call(), 0);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(NamesTheCall(lines[0], c.api));
    EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
  }
  // The same calls with good arguments reach the item and log nothing.
  Refusals log;
  EXPECT_EQ(vkItemSetParamd(live, "level", 0.5), 1);
  EXPECT_EQ(vkItemSetParamdv(live, "colour", values, 1), 1);
  EXPECT_EQ(vkItemSetParamdv(live, "colour", nullptr, 0), 1);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RefusalLines, AvatarCallsNameTheCall) {
  const int controller = avatar_host::Create(avatar_host::FixturePackage("controller"));
  ASSERT_GE(controller, 1);
  const int scene = vkCreateScene();
  ASSERT_GT(scene, 0);
  const int instance = vkCreateInstance(scene);
  ASSERT_GT(instance, 0);
  const int bad = 9999;
  const float nan = std::nanf("");
  ExpectNamed({
      {"vkCreateInstance", [&] { EXPECT_EQ(vkCreateInstance(bad), 0); }},
      {"vkDestroyScene", [&] { EXPECT_EQ(vkDestroyScene(bad), 0); }},
      {"vkDestroyInstance", [&] { EXPECT_EQ(vkDestroyInstance(bad), 0); }},
      {"vkSetProjectionMatrixFov", [&] { EXPECT_EQ(vkSetProjectionMatrixFov(bad, 30.0f), 0); }},
      {"vkSetProjectionMatrixFov", [&] { EXPECT_EQ(vkSetProjectionMatrixFov(instance, 30.0f), 0); }},
      {"vkSetProjectionMatrixFov", [&] { EXPECT_EQ(vkSetProjectionMatrixFov(scene, nan), 0); }},
      {"vkSetViewMatrix", [&] { EXPECT_EQ(vkSetViewMatrix(scene, nan, 0, 1, 0, 0, 0, 0, 1, 0), 0); }},
      {"vkSetInstanceTargetPosition", [&] { EXPECT_EQ(vkSetInstanceTargetPosition(instance, nan, 0, 0), 0); }},
      {"vkSetInstanceColor", [&] { EXPECT_EQ(vkSetInstanceColor(instance, "skin_color", 300, 0, 0), 0); }},
      {"vkSetInstanceColorIntensity",
       [&] { EXPECT_EQ(vkSetInstanceColorIntensity(instance, "hair_color_intensity", nan), 0); }},
      {"vkSetBackgroundColor", [&] { EXPECT_EQ(vkSetBackgroundColor(scene, 300, -5, 0, 255), 0); }},
      {"vkSetBloomParamters", [&] { EXPECT_EQ(vkSetBloomParamters(scene, nan, 1.0f), 0); }},
      {"vkSetInstanceScale", [&] { EXPECT_EQ(vkSetInstanceScale(instance, 0, 0, 0, nan), 0); }},
      {"vkSetBinaryShaderProgramDirectory", [&] { EXPECT_EQ(vkSetBinaryShaderProgramDirectory(nullptr), 0); }},
  });
}

// A script error names the item that threw, by handle and name, and the call it came in: once in
// the log, and nowhere else (no copy on standard output).
TEST_F(RefusalLines, AScriptErrorNamesTheItemAndTheCall) {
  const int quiet = ScriptItem("({ name: 'quiet', RenderNonFace: function () {} })");
  const int boom = ScriptItem(
      "({ name: 'boom', RenderNonFace: function () { throw new Error('boom'); },"
      "   SetParam: function () { throw new Error('no such setting'); } })");
  ASSERT_GE(quiet, 1);
  ASSERT_GE(boom, 1);
  const std::string who = "item " + std::to_string(boom) + " (boom): duk error:";
  const struct {
    const char* api;
    std::function<void()> call;
    const char* what;
  } cases[] = {
      {"vkRenderItemsEx2",
       [&] {
         std::vector<uint8_t> in(16 * 16 * 4, 90), out(in.size());
         int items[] = {quiet, boom};
         EXPECT_GT(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), 16, 16,
                                    0, items, 2, 0x1F0, nullptr),
                   0);
       },
       "Error: boom"},
      {"vkItemSetParamd", [&] { EXPECT_EQ(vkItemSetParamd(boom, "level", 1.0), 0); }, "Error: no such setting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.api);
    Refusals log;
    ::testing::internal::CaptureStdout();
    c.call();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind(std::string(c.api) + ": " + who + c.what, 0), 0u) << lines[0];
    EXPECT_EQ(printed.find("debug-- "), std::string::npos) << printed;
  }
}

// A refusal raised inside a native the script called, passed on by the natives between it and the
// script, is one error of its own kind and text, and its stack names script functions only.
TEST_F(RefusalLines, ARefusalPassedOnByNativesKeepsOneKindAndNoSourceOfTheLibrarys) {
  int item = ScriptItem(
      "({ name: 'asker', why: 'not refused', GetParam: function () { return this.why; },"
      "   RenderNonFace: function () { var u = {}; for (var i = 0; i < 5000; i++) u['u' + i] = 1;"
      "  try { Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(1.0); }', u, {}); }"
      "  catch (e) { this.why = e.name + '|' + e.message + '|' + e.stack; } } })");
  ASSERT_GE(item, 1);
  std::vector<uint8_t> in(16 * 16 * 4, 90), out(in.size());
  ASSERT_GT(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), 16, 16, 0,
                             &item, 1, 0x1F0, nullptr),
            0);
  char answer[4096] = {};
  ASSERT_GT(vkItemGetParams(item, "why", answer, int(sizeof answer) - 1), 0);
  const std::string text = answer;
  EXPECT_EQ(text.rfind("RangeError|Vantelisk.RenderScreenQuad: uniforms: ", 0), 0u) << text;
  EXPECT_EQ(text.find("Error: RangeError"), std::string::npos) << text;
  for (const char* source : {".cpp", ".cc", ".c:", "internal"}) EXPECT_EQ(text.find(source), std::string::npos) << text;
}

// A budget stop is one line naming the item and its budget: an item whose native reads a view of
// another item's Proxy that spins (its time the asker's), as one that reads its own.
TEST_F(RefusalLines, AStopReadThroughAViewIsOneLine) {
  constexpr int kBudgetMs = 100;
  ASSERT_EQ(vkSetItemTimeBudget(kBudgetMs), 1);
  const std::string stop = "stopped, its " + std::to_string(kBudgetMs) + " ms budget spent";
  int maker = ScriptItem(
      "({ name: 'maker', spinning: new Proxy({}, { ownKeys: function () { for (;;) {} } }) })");
  const char* const kAskers[] = {
      "({ name: 'asker', OnBind: function (s) { Vantelisk.Map2Array(s.spinning); return 1; } })",
      "({ name: 'asker', OnBind: function (s) { var own = new Proxy({}, { ownKeys: function () { for (;;) {} } });"
      "  Vantelisk.Map2Array(own); return 1; } })",
  };
  ASSERT_GE(maker, 1);
  for (const char* asker_script : kAskers) {
    SCOPED_TRACE(asker_script);
    const int asker = ScriptItem(asker_script);
    ASSERT_GE(asker, 1);
    Refusals log;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(vkBindItems(asker, &maker, 1), 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "vkBindItems: item " + std::to_string(asker) + " (asker): " + stop);
    EXPECT_EQ(printed.find("debug-- "), std::string::npos) << printed;
    vkDestroyItem(asker);
  }
  ASSERT_EQ(vkSetItemTimeBudget(int(kDefaultScriptTimeBudget.count())), 1);
}

// The avatar path, whose bundles have no script of their own, at a budget none of its programs'
// builds fits in: every line names an item, once, and no draw call it skips has a line.
TEST_F(RefusalLines, TheAvatarPathsStopIsOneLineAnItem) {
  const int controller = avatar_host::Create(avatar_host::FixturePackage("controller"));
  const int body = avatar_host::Create(avatar_host::BoxBody());
  ASSERT_GE(controller, 1);
  ASSERT_GE(body, 1);
  const int scene = vkCreateScene();
  ASSERT_GT(scene, 0);
  ASSERT_EQ(vkSetCurrentScene(scene), 1);
  const int instance = vkCreateInstance(scene);
  ASSERT_GT(instance, 0);
  ASSERT_EQ(vkBindItemsToInstance(instance, &body, 1), 1);
  avatar_host::FrontCamera(scene);
  ASSERT_EQ(vkSetItemTimeBudget(1), 1);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE("avatar frame " + std::to_string(frame));
    Refusals log;
    ::testing::internal::CaptureStdout();
    avatar_host::Frame({controller}, frame);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> named;
    for (const std::string& line : log.Lines()) {
      EXPECT_EQ(line.rfind("vkRenderItemsEx2: item ", 0), 0u) << line;
      const std::string who = line.substr(0, line.find(':', line.find("item ")));
      EXPECT_EQ(std::count(named.begin(), named.end(), who), 0) << ::testing::PrintToString(log.Lines());
      named.push_back(who);
    }
    EXPECT_EQ(printed.find("debug-- "), std::string::npos) << printed;
  }
  ASSERT_EQ(vkSetItemTimeBudget(int(kDefaultScriptTimeBudget.count())), 1);
}

// The raw prints of script errors in what standard output got.
size_t RawPrints(const std::string& printed) {
  size_t raw = 0;
  for (size_t at = printed.find("debug-- "); at != std::string::npos; at = printed.find("debug-- ", at + 1)) ++raw;
  return raw;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t kLookStride = 7;  // a stride of the looks: each creation is many times slower
#else
constexpr uint64_t kLookStride = 1;
#endif

// Stopped at each look at its budget in turn, from the first, a creation is refused with the one
// line of a stop, naming the item and the budget as a frame's stop does, and no other line or
// print, whatever part of it the stop falls in (the library's globals installed into its realm,
// its script); then, stopped nowhere, it is made.
TEST_F(RefusalLines, ACreationStoppedAnywhereIsOneLineNamingTheItemAndTheBudget) {
  const Bytes package = PlainPackage({{"script.js", "var n = 0; for (var i = 0; i < 100; i++) n += i; ({ name: 'slow' })"}});
  const std::string stop = "stopped, its " + std::to_string(ScriptTimeBudget().count()) + " ms budget spent";
  uint64_t nth = 1;
  for (int made = 0; made == 0; nth += kLookStride) {
    SCOPED_TRACE("stopped at look " + std::to_string(nth));
    Refusals log;
    ::testing::internal::CaptureStdout();
    PlanBudgetStop(nth, kAnyItemRealm);
    made = Create(package);
    const bool stopped = PlannedBudgetStopMade();
    PlanBudgetStop(0, 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = log.Lines();
    if (made > 0) {
      EXPECT_FALSE(stopped);
      EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
      break;
    }
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(NamesTheCall(lines[0], "vkCreateItemFromPackage"));
    EXPECT_NE(lines[0].find("create js object failed, not create item!!! "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), stop.size())), stop) << lines[0];
    EXPECT_EQ(RawPrints(printed), 0u) << printed;
  }
  EXPECT_GT(nth, 1 + kLookStride) << "no look at the budget in a creation";
}

// The library's own set-up is no item's work: under the smallest budget a host can give items, its
// environment is installed whole (ctest runs each test in a process of its own, so this set-up is
// the process's first), with no line, and an item made after it has the library's globals.
class SetUpUnderABudget : public GLTest {};

TEST_F(SetUpUnderABudget, TheLibrarysEnvironmentIsWholeWhateverBudgetTheHostGivesItems) {
  ASSERT_EQ(vkSetItemTimeBudget(1), 1);
  {
    Refusals log;
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
    EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Lines());
  }
  ASSERT_EQ(vkSetItemTimeBudget(int(kDefaultScriptTimeBudget.count())), 1);
  const int item = ScriptItem("({ GetParam: function () { return typeof Vantelisk.RenderScreenQuad; } })");
  ASSERT_GE(item, 1);
  char answer[32] = {};
  ASSERT_GT(vkItemGetParams(item, "kind", answer, int(sizeof answer) - 1), 0);
  EXPECT_STREQ(answer, "function");
  vkDestroyAllItems();
  vkDestroyLibData();
}

TEST_F(RefusalLines, AScenesRefusalIsOneLineNamingTheFileTheItemAndTheFault) {
  std::string deep = "{\"scene\": [";
  for (int i = 0; i < 80; ++i) deep += "[";
  for (int i = 0; i < 80; ++i) deep += "]";
  deep += "]}";
  const struct {
    const char* scene;
    std::string text;
    const char* fault;
  } cases[] = {
      {"nested too deep", deep, "arrays and objects nested deeper than 64"},
      {"not an object", "[]", "not an object"},
      {"not JSON", "{\"scene\": [", "not a JSON document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    Refusals log;
    EXPECT_EQ(Create(PlainPackage({{"script.js", "({ name: 'scened' })"}, {"scene.json", c.text}})), 0);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(NamesTheCall(lines[0], "vkCreateItemFromPackage"));
    EXPECT_NE(lines[0].find("parse scene error: scene.json of item "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" (scened): "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.fault), std::string::npos) << lines[0];
  }
}

// A source's method that sets up a face editor (GL buffers and a render target the library
// shares), called by its bound target: refused for the target's call, the refusal is the target's
// script error, one line naming the item when it goes uncaught, and nothing when it catches it.
TEST_F(RefusalLines, ANativeRefusedInABindingIsTheItemsScriptErrorAlone) {
  std::vector<uint8_t> in(16 * 16 * 4, 90), out(in.size());
  ASSERT_GT(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), 16, 16, 0,
                            nullptr, 0),
            0);
  int source = ScriptItem(
      "({ name: 'maker', editor: function () { var e = new VEZedovav(); e.FaceInit(10, 10); return 1; } })");
  const int uncaught = ScriptItem("({ name: 'asker', OnBind: function (s) { s.editor(); return 1; } })");
  const int caught = ScriptItem(
      "({ name: 'careful', OnBind: function (s) { try { s.editor(); } catch (e) { this.why = e.message; } return 1; },"
      "   GetParam: function () { return this.why; } })");
  ASSERT_GE(source, 1);
  ASSERT_GE(uncaught, 1);
  ASSERT_GE(caught, 1);
  {
    Refusals log;
    EXPECT_EQ(vkBindItems(uncaught, &source, 1), 0);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("vkBindItems: item " + std::to_string(uncaught) + " (asker): duk error:", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("FaceInit: refused"), std::string::npos) << lines[0];
  }
  Refusals log;
  EXPECT_EQ(vkBindItems(caught, &source, 1), 1);
  EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Lines());
  char why[256] = {};
  ASSERT_GT(vkItemGetParams(caught, "why", why, int(sizeof why) - 1), 0);
  EXPECT_NE(std::string(why).find("FaceInit: refused"), std::string::npos) << why;
}

}  // namespace
}  // namespace kelo::test
