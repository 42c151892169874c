// A program built from an item's text is built first in the library's trial process, under what is
// left of the item's budget and a memory bound, and reaches the host's context only once that build
// ended within both. The texts that held hosts for seconds to minutes while the shader check let
// them through (loops nested under a name only the driver predefines, or one only the check's front
// end does; double vector-matrix products, chains of double round and abs, atomic adds on a storage
// buffer; writes at computed indices) are each refused within the budget and a second, with one line
// naming the item, the call and the bound, while the host's memory stays within 200 MB of its idle.
// A trial process killed from outside in the middle of a build is started again and the build tried
// once more; a build ended so keeps no verdict, and the next one is built by a new process; one
// killed between builds refuses nothing. A program is tried once. Two items build
// in one frame, each under its own budget. Where the trial process is missing or misbehaves, one
// line says so and the check alone bounds items' programs; the library's own programs never go to
// it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_trial_protocol.h"
#include "core/gl/shader_trial_seam.h"
#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "support/resident_bytes.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

using Clock = std::chrono::steady_clock;

// Short, so that each row is short; or room for the rest of the item's call (TrialBudgetFor) where
// that is more, so that the budget follows the machine's speed as the rows' builds do: the quickest
// of them takes the driver several times the budget on any machine.
constexpr std::chrono::milliseconds kTrialBudget{100};
constexpr uint64_t kHostGrowth = uint64_t{200} << 20;
constexpr char kRefused[] = "the program is refused: ";
constexpr char kPastTime[] = "took longer than the ";
constexpr char kPastMemory[] = "took more than 256 MB";

// A text of an item's own program: `globals`, then main's `body` with a float y to work on, and the
// colour `result`; `screen_quad` when the body makes a RenderScreenQuad text as well.
struct Row {
  const char* name;
  std::string globals;
  std::string body;
  const char* result;
  bool screen_quad;
};

std::string Repeat(const std::string& statement, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += statement;
  return out;
}

// Loops of two, nested n deep, around one sine, in a block under `directive`.
std::string NestedLoops(int n, const char* directive) {
  std::string loops = std::string("\n") + directive + "\n";
  for (int i = 0; i < n; ++i) loops += "for (int i" + std::to_string(i) + " = 0; i" + std::to_string(i) + " < 2; ++i" +
                                       std::to_string(i) + ") { ";
  return loops + "y += sin(y); " + std::string(size_t(n), '}') + "\n#endif\n";
}

std::vector<Row> HeldHostsRows() {
  return {
      {"20 nested loops under #ifdef GL_MESA_shader_integer_functions", "",
       NestedLoops(20, "#ifdef GL_MESA_shader_integer_functions"), "vec4(y)", true},
      {"20 nested loops under #ifndef GL_ARB_sparse_texture2", "", NestedLoops(20, "#ifndef GL_ARB_sparse_texture2"),
       "vec4(y)", true},
      {"1,500 dvec4 x dmat4 statements", "", "dvec4 v = dvec4(y); dmat4 m = dmat4(y); " + Repeat("v = v * m + 1.0; ", 1500),
       "vec4(v)", false},
      {"700 double round and abs statements", "", "dvec4 a = dvec4(y); " + Repeat("a = round(abs(a) + 1.0) + a.yzwx; ", 700),
       "vec4(a)", false},
      {"1,000 atomic adds on a storage buffer", "layout(std430, binding = 0) buffer B { uint v[]; } buf;\n",
       "uint x = uint(y); int i = int(y); " + Repeat("x += atomicAdd(buf.v[i], x + 1u); ", 1000), "vec4(x)", false},
      {"16 computed-index writes into mat4[16]", "", "mat4 a[16]; " + Repeat("a[int(y)] += mat4(y); y += 0.5; ", 16),
       "a[0][0] + vec4(y)", false},
      {"32 computed-index writes into mat4[2]", "", "mat4 a[2]; " + Repeat("a[int(y)] += mat4(y); y += 0.5; ", 32),
       "a[0][0] + vec4(y)", false},
      {"128 computed-index writes into mat4[2]", "", "mat4 a[2]; " + Repeat("a[int(y)] += mat4(y); y += 0.5; ", 128),
       "a[0][0] + vec4(y)", false},
      {"256 computed-index column writes into a mat4", "",
       "mat4 m = mat4(y); " + Repeat("m[int(y)] += vec4(y); y += 0.5; ", 256), "m[0] + vec4(y)", false},
  };
}

// A number of the moment in every text, so the driver's shader cache never has it already.
uint64_t NextSeed() {
  static uint64_t seed = uint64_t(Clock::now().time_since_epoch().count() % 1000000);
  return ++seed;
}

std::string Start() { return "float y = " + std::to_string(NextSeed()) + ".0 * "; }

std::string Fragment(const Row& row) {
  return "#version 430\n" + row.globals + "out vec4 o;\nvoid main(){ " + Start() + "gl_FragCoord.x; " + row.body +
         " o = " + row.result + "; }\n";
}

std::string ScreenQuad(const Row& row) {
  return "vec4 shader_main(){ " + Start() + "st.x; " + row.body + " return " + row.result + "; }";
}

// Texts of programs any driver builds at once, new each time.
std::string CheapFragment() {
  return "#version 430\nout vec4 o;\nvoid main(){ o = vec4(" + std::to_string(NextSeed()) + ".0 * gl_FragCoord.x); }\n";
}
std::string CheapScreenQuad() { return "vec4 shader_main(){ return vec4(" + std::to_string(NextSeed()) + ".0 * st.x); }"; }

// The script's own program, its fragment shader TEXT: the steps in turn, each refusal ending them;
// what they gave in r.build, and the statuses GL gives after them in r.status.
const char kGlProgram[] = R"JS(
    attempt('build', function () {
      self.fs = gl.createShader(gl.FRAGMENT_SHADER); gl.shaderSource(self.fs, TEXT); gl.compileShader(self.fs);
      var vs = gl.createShader(gl.VERTEX_SHADER);
      gl.shaderSource(vs, '#version 430\nin vec2 p; void main(){ gl_Position = vec4(p, 0.0, 1.0); }');
      gl.compileShader(vs);
      self.prog = gl.createProgram(); gl.attachShader(self.prog, vs); gl.attachShader(self.prog, self.fs);
      gl.linkProgram(self.prog); return 'linked'; });
    attempt('status', function () {
      return gl.getShaderParameter(self.fs, gl.COMPILE_STATUS) + ',' +
             (self.prog ? gl.getProgramParameter(self.prog, gl.LINK_STATUS) : 0); });
)JS";

std::string GlScript(const std::string& fragment) {
  return AttemptingScript("RenderNonFace", "var self = this; var TEXT = " + ScriptString(fragment) + ";\n" + kGlProgram);
}

std::string ScreenQuadScript(const std::string& text) {
  return AttemptingScript("RenderNonFace", "var TEXT = " + ScriptString(text) +
                                               ";\nattempt('quad', function () { return Vantelisk.RenderScreenQuad(TEXT, {}, {}); });");
}

// The lines that say a program is refused, one a line.
std::vector<std::string> RefusedLines(const LogCapture& log) {
  std::vector<std::string> lines;
  std::istringstream in(log.text());
  for (std::string line; std::getline(in, line);)
    if (line.find(kRefused) != std::string::npos) lines.push_back(line);
  return lines;
}

// Whether a line names the item: "item 3: ..." or "item 3 (tint.zip): ...".
bool NamesItem(const std::string& line, int item) {
  const std::string label = "item " + std::to_string(item);
  return line.find(label + ":") != std::string::npos || line.find(label + " (") != std::string::npos;
}

// Where a test writes the trial executables of its own; gone after each test.
std::string ScriptsDir() { return ::testing::TempDir() + "kelo_trial_" + std::to_string(getpid()); }

class ShaderTrial : public IsolationTest {
 protected:
  void TearDown() override {
    testing::SetShaderTrialStartGrace(std::chrono::milliseconds(0));
    testing::SetShaderTrialStartWait(std::chrono::milliseconds(0));
    testing::SetShaderTrialExecutable("");
    std::error_code ec;
    std::filesystem::remove_all(ScriptsDir(), ec);
    IsolationTest::TearDown();
  }

  // One frame of a new item with this script, under `budget`: how long the frame took, the refused
  // lines it logged and how far the host's memory rose above what it held before.
  struct Frame {
    int item = 0;
    std::chrono::milliseconds budget{0};
    Interval took{};
    std::vector<std::string> refused;
    std::vector<std::string> stops;  // the lines of its stop
    uint64_t growth = 0;
  };
  Frame FrameOf(const std::string& script, std::chrono::milliseconds budget) {
    return FrameOf(CreateItem({{"script.js", script}}), budget);
  }
  Frame FrameOf(int item, std::chrono::milliseconds budget) {
    Frame f;
    f.budget = budget;
    f.item = item;
    EXPECT_GT(f.item, 0);
    LogCapture log;
    const uint64_t idle = ResidentBytes();
    ResetPeakResident();
    f.took = TimeOf([&] {
      const ScopedScriptBudget scoped(budget);
      RenderRgba(input_, kW, kH, {f.item});
    });
    const uint64_t peak = PeakResidentBytes();
    f.growth = peak > idle ? peak - idle : 0;
    f.refused = RefusedLines(log);
    std::istringstream in(log.text());
    for (std::string line; std::getline(in, line);)
      if (line.find(kBudgetStopEnd) != std::string::npos) f.stops.push_back(line);
    return f;
  }

  // A refusal of `frame`: one line, naming its item, one of `calls` and one of `bounds`, and any
  // time it says was left no more than the item's budget. A refusal for want of the item's time
  // (past the time left) is its stop: said by the stop's one line, naming the item and its budget.
  static void ExpectOneRefusal(const Frame& frame, std::initializer_list<const char*> calls,
                               std::initializer_list<const char*> bounds) {
    const bool for_time = std::find(bounds.begin(), bounds.end(), kPastTime) != bounds.end();
    if (for_time && frame.refused.empty()) {
      ASSERT_EQ(frame.stops.size(), 1u) << "under a budget of " << frame.budget.count() << " ms";
      EXPECT_TRUE(NamesItem(frame.stops[0], frame.item)) << frame.stops[0];
      return;
    }
    EXPECT_TRUE(frame.stops.empty()) << frame.stops[0];
    ASSERT_EQ(frame.refused.size(), 1u) << "under a budget of " << frame.budget.count() << " ms";
    const std::string& line = frame.refused[0];
    EXPECT_TRUE(NamesItem(line, frame.item)) << line;
    const auto has = [&line](std::initializer_list<const char*> parts, const char* after) {
      return std::any_of(parts.begin(), parts.end(),
                         [&](const char* part) { return line.find(std::string(part) + after) != std::string::npos; });
    };
    EXPECT_TRUE(has(calls, ": the program is refused: ")) << line;
    EXPECT_TRUE(has(bounds, "")) << line;
    static const std::regex kLeft(R"(([0-9]+) ms (?:then )?left)");
    for (std::sregex_iterator m(line.begin(), line.end(), kLeft), end; m != end; ++m)
      EXPECT_LE(std::stoll((*m)[1]), frame.budget.count()) << line;
  }

  // The budget of a frame whose item's program the trial is to refuse: the short one, or twice a
  // frame of the same script over a cheap text where that is more, which holds all the rest of the
  // item's call (its script, the check, the builds of its other stages). The slow build then has
  // most of the budget, and a text that holds the driver for seconds outlasts it.
  std::chrono::milliseconds TrialBudgetFor(std::string (*script)(const std::string&), std::string (*cheap)()) {
    const auto frame = SlowestOfThree([&] { vkDestroyItem(FrameOf(script(cheap()), kRoomyBudget).item); });
    return std::max(kTrialBudget, std::chrono::ceil<std::chrono::milliseconds>(2 * frame));
  }

  // Waits (30 s at most) for the trial process's start to end, which on a busy machine may take
  // longer than the second a build waits for it: until the process serves, or, for one that never
  // will, until a cheap program is no longer refused for want of the start (that refusal is not
  // kept). How long it waited.
  Clock::duration AwaitTrialStart(bool serves) {
    const auto asked = Clock::now();
    const auto waited = [&] { return Clock::now() - asked; };
    while (waited() < std::chrono::seconds(30)) {
      if (serves) {
        if (testing::ShaderTrialPid() > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const Frame f = FrameOf(ScreenQuadScript(CheapScreenQuad()), kRoomyBudget);
      const std::string quad = ItemText(f.item, "quad");
      vkDestroyItem(f.item);
      if (quad.find("did not start in time") == std::string::npos) break;
    }
    return waited();
  }

  void NextItemIsRight() {
    EXPECT_TRUE(EndedWithin(TimeOf([&] { EXPECT_TRUE(InvertingItemIsRight()); }), PromisedBound(kDefaultScriptTimeBudget)));
  }
};

TEST_P(ShaderTrial, TextsThatHeldHostsAreRefusedWithinTheBudgetWithOneLine) {
  ASSERT_TRUE(InvertingItemIsRight());
  for (const Row& row : HeldHostsRows()) {
    SCOPED_TRACE(row.name);
    const std::string fragment = Fragment(row);
    // The check lets each through: the trial is what refuses it.
    ASSERT_EQ(MeasureShaderText(fragment, GL_FRAGMENT_SHADER).refusal, "");
    {
      SCOPED_TRACE("gl");
      const std::chrono::milliseconds budget = TrialBudgetFor(GlScript, CheapFragment);
      const Frame f = FrameOf(GlScript(fragment), budget);
      EXPECT_TRUE(EndedWithin(f.took, PromisedBound(budget)));
      ExpectOneRefusal(f, {"gl.compileShader", "gl.linkProgram"}, {kPastTime, kPastMemory});
      EXPECT_LT(f.growth, kHostGrowth);
      vkDestroyItem(f.item);
      NextItemIsRight();
    }
    if (!row.screen_quad) continue;
    SCOPED_TRACE("RenderScreenQuad");
    const std::string text = ScreenQuad(row);
    ASSERT_EQ(MeasureShaderText(text, GL_FRAGMENT_SHADER).refusal, "");
    const std::chrono::milliseconds budget = TrialBudgetFor(ScreenQuadScript, CheapScreenQuad);
    const Frame f = FrameOf(ScreenQuadScript(text), budget);
    EXPECT_TRUE(EndedWithin(f.took, PromisedBound(budget)));
    ExpectOneRefusal(f, {"Vantelisk.RenderScreenQuad"}, {kPastTime, kPastMemory});
    EXPECT_LT(f.growth, kHostGrowth);
    vkDestroyItem(f.item);
    NextItemIsRight();
  }
}

TEST_P(ShaderTrial, ABuildPastTheMemoryBoundIsRefusedAndItsStepsAnswerNotBuilt) {
  // Under a budget no build here reaches: the memory bound is what ends them.
  for (const Row& row : HeldHostsRows()) {
    if (std::string(row.name) != "128 computed-index writes into mat4[2]") continue;
    const Frame f = FrameOf(GlScript(Fragment(row)), kRoomyBudget);
    ExpectOneRefusal(f, {"gl.compileShader", "gl.linkProgram"}, {kPastMemory});
    EXPECT_LT(f.growth, kHostGrowth);
    // What the host's driver never built answers as not built.
    const std::string status = ItemText(f.item, "status");
    EXPECT_EQ(status.substr(status.find(',')), ",0") << status;
    vkDestroyItem(f.item);
  }
  NextItemIsRight();
}

TEST_P(ShaderTrial, ABuildEndedFromOutsideIsTriedAgainByANewProcessAndKeepsNoVerdict) {
  ASSERT_TRUE(InvertingItemIsRight());
  const pid_t first = testing::ShaderTrialPid();
  ASSERT_GT(first, 0);
  // Each process that has the build is killed in it (as the system's memory killer does): the
  // build, then the one time it is tried again. The build takes seconds, far past the wait.
  std::atomic<int> kills{0};
  std::thread killer([&] {
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    pid_t last = 0;
    while (kills < 2 && Clock::now() < give_up) {
      const pid_t building = testing::ShaderTrialBuilding() ? testing::ShaderTrialPid() : 0;
      if (building > 0 && building != last) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (kill(building, SIGKILL) == 0) {
          last = building;
          ++kills;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const std::string script = ScreenQuadScript(ScreenQuad(HeldHostsRows()[0]));
  const Frame f = FrameOf(script, kRoomyBudget);
  killer.join();
  ASSERT_EQ(kills, 2);
  ExpectOneRefusal(f, {"Vantelisk.RenderScreenQuad"}, {"the trial process was ended from outside while it built it"});
  vkDestroyItem(f.item);
  // Nothing of it was kept: the same program is tried again, and past a short budget refused so.
  const Frame again = FrameOf(script, kTrialBudget);
  ExpectOneRefusal(again, {"Vantelisk.RenderScreenQuad"}, {kPastTime});
  vkDestroyItem(again.item);
  // Another process builds what comes next.
  NextItemIsRight();
  const pid_t second = testing::ShaderTrialPid();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
}

TEST_P(ShaderTrial, AProgramIsTriedOnceAndAProcessKilledBetweenBuildsRefusesNothing) {
  // Each item's own shaders and program: every one is built anew, from the same texts or others.
  const auto built = [&](const std::string& fragment) {
    const Frame f = FrameOf(GlScript(fragment), kRoomyBudget);
    const std::string status = ItemText(f.item, "status");
    vkDestroyItem(f.item);
    EXPECT_TRUE(f.refused.empty()) << f.refused[0];
    return status;
  };
  const std::string text = CheapFragment();
  EXPECT_EQ(built(text), "1,1");
  const pid_t first = testing::ShaderTrialPid();
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  // The same program again, by another item: how its build ended is kept, nothing is sent, and the
  // keeper has not even seen that its process is gone.
  EXPECT_EQ(built(text), "1,1");
  EXPECT_EQ(testing::ShaderTrialPid(), first);
  // A new program finds the process gone before its build began: a new one builds it.
  EXPECT_EQ(built(CheapFragment()), "1,1");
  EXPECT_NE(testing::ShaderTrialPid(), first);
}

TEST_P(ShaderTrial, AProgramOfEveryKindOfSamplerAndImageIsBuiltWithATextureOfItsKindBound) {
  // One read of each: the trial binds a texture of each declared kind and draws, and that build
  // ends as the host's does.
  const std::string kinds[][2] = {
      {"sampler1D", "texture(k, 0.5)"},
      {"sampler2D", "texture(k, vec2(0.5))"},
      {"sampler3D", "texture(k, vec3(0.5))"},
      {"samplerCube", "texture(k, vec3(0.5))"},
      {"sampler1DArray", "texture(k, vec2(0.5))"},
      {"sampler2DArray", "texture(k, vec3(0.5))"},
      {"samplerCubeArray", "texture(k, vec4(0.5))"},
      {"sampler2DRect", "texture(k, vec2(0.5))"},
      {"samplerBuffer", "texelFetch(k, 0)"},
      {"sampler2DMS", "texelFetch(k, ivec2(0), 0)"},
      {"sampler2DShadow", "vec4(texture(k, vec3(0.5)))"},
      {"samplerCubeShadow", "vec4(texture(k, vec4(0.5)))"},
      {"sampler2DArrayShadow", "vec4(texture(k, vec4(0.5)))"},
      {"isampler2D", "vec4(texture(k, vec2(0.5)))"},
      {"usampler3D", "vec4(texture(k, vec3(0.5)))"},
      {"isamplerCube", "vec4(texture(k, vec3(0.5)))"},
      {"layout(rgba32f) image2D", "imageLoad(k, ivec2(0))"},
      {"layout(rgba32i) iimage2DArray", "vec4(imageLoad(k, ivec3(0)))"},
      {"layout(rgba32ui) uimage3D", "vec4(imageLoad(k, ivec3(0)))"},
  };
  std::string globals, reads = "vec4 c = vec4(" + std::to_string(NextSeed()) + ".0);";
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const std::string name = "k" + std::to_string(i);
    std::string read = kinds[i][1];
    read.replace(read.find('k'), 1, name);
    globals += "uniform " + kinds[i][0] + " " + name + ";\n";
    reads += " c += " + read + ";";
  }
  const std::string fragment = "#version 430\n" + globals + "out vec4 o;\nvoid main(){ " + reads + " o = c; }\n";
  const Frame f = FrameOf(GlScript(fragment), kRoomyBudget);
  EXPECT_TRUE(f.refused.empty()) << f.refused[0];
  EXPECT_EQ(ItemText(f.item, "status"), "1,1");
  vkDestroyItem(f.item);
}

TEST_P(ShaderTrial, ALinkOfAShaderGivenAnotherTextSinceItWasCompiledIsRefused) {
  // What the host's link builds is what was compiled: a text whose cost is the link's, compiled,
  // then a cheap one given in its place, would have the trial link the cheap one.
  const Row slow = HeldHostsRows()[7];
  const std::string cheap = "#version 430\nout vec4 o;\nvoid main(){ o = vec4(" + std::to_string(NextSeed()) + ".0); }\n";
  const Frame f = FrameOf(AttemptingScript("RenderNonFace", "var TEXT = " + ScriptString(Fragment(slow)) +
                                                                 ", CHEAP = " + ScriptString(cheap) + R"JS(;
    var fs = gl.createShader(gl.FRAGMENT_SHADER);
    attempt('compile', function () { gl.shaderSource(fs, TEXT); gl.compileShader(fs);
                                     return gl.getShaderParameter(fs, gl.COMPILE_STATUS); });
    var vs = gl.createShader(gl.VERTEX_SHADER);
    gl.shaderSource(vs, '#version 430\nin vec2 p; void main(){ gl_Position = vec4(p, 0.0, 1.0); }');
    gl.compileShader(vs);
    var prog = gl.createProgram(); gl.attachShader(prog, vs); gl.attachShader(prog, fs);
    gl.shaderSource(fs, CHEAP);
    attempt('link', function () { gl.linkProgram(prog); return gl.getProgramParameter(prog, gl.LINK_STATUS); });
    attempt('again', function () { gl.compileShader(fs); gl.linkProgram(prog); return gl.getProgramParameter(prog, gl.LINK_STATUS); });)JS"),
                          kRoomyBudget);
  ASSERT_EQ(ItemText(f.item, "compile"), "1") << "the slow text's cost is not its compile's alone";
  EXPECT_EQ(ItemText(f.item, "link").find("error: gl.linkProgram: a shader it links was given another text since it "
                                          "was compiled"),
            0u)
      << ItemText(f.item, "link");
  // Compiled again, what it holds is what is tried, and linked.
  EXPECT_EQ(ItemText(f.item, "again"), "1");
  vkDestroyItem(f.item);
}

TEST_P(ShaderTrial, TwoItemsBuildInOneFrameEachUnderItsOwnBudget) {
  // Two programs the trial lets through: each item's own draw is what the frame shows last.
  const std::string tint = "vec4 shader_main(){ return vec4(" + std::to_string(NextSeed() % 2) + ".0, 0.5, 1.0, 1.0); }";
  const std::string invert = std::string(kInvertShader).insert(std::string(kInvertShader).find("return"),
                                                                "float k" + std::to_string(NextSeed()) + " = 1.0; ");
  const int a = CreateItem({{"script.js", ScreenQuadScript(tint)}});
  const int b = CreateItem({{"script.js", AttemptingScript("RenderNonFace", "var TEXT = " + ScriptString(invert) +
                                                                               ";\nattempt('quad', function () { return Vantelisk.RenderScreenQuad(TEXT, {tex_in: Vantelisk.m_texid_raw_input}, {}); });")}});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  {
    LogCapture log;
    EXPECT_TRUE(FrameGives({a, b}, Inverted(input_)));
    EXPECT_EQ(ItemText(a, "quad"), "1");
    EXPECT_EQ(ItemText(b, "quad"), "1");
    EXPECT_TRUE(RefusedLines(log).empty()) << log.text();
  }
  vkDestroyItem(a);
  vkDestroyItem(b);
  // Two programs past the budget: each item's is refused in its own line, each within its budget.
  const Row row = HeldHostsRows()[6];
  const std::chrono::milliseconds budget = TrialBudgetFor(GlScript, CheapFragment);
  const int c = CreateItem({{"script.js", GlScript(Fragment(row))}});
  const int d = CreateItem({{"script.js", GlScript(Fragment(row))}});
  ASSERT_GT(c, 0);
  ASSERT_GT(d, 0);
  LogCapture log;
  EXPECT_TRUE(EndedWithin(TimeOf([&] {
                            const ScopedScriptBudget timed(budget);
                            RenderRgba(input_, kW, kH, {c, d});
                          }),
                          2 * PromisedBound(budget)));
  // A line of each item's own: its program refused, or, where its compile took the whole of its
  // budget, the budget's stop.
  for (const int item : {c, d}) {
    std::istringstream in(log.text());
    int lines = 0;
    for (std::string line; std::getline(in, line);)
      if (NamesItem(line, item) && (line.find(kRefused) != std::string::npos || line.find(kBudgetStopEnd) != std::string::npos))
        ++lines;
    EXPECT_GE(lines, 1) << "item " << item << ":\n" << log.text();
  }
  EXPECT_LE(RefusedLines(log).size(), 2u) << log.text();
  vkDestroyItem(c);
  vkDestroyItem(d);
  NextItemIsRight();
}

// Trial executables that are not the library's: none at all, one that ends at once, one on another
// driver, and one that never answers a build.
enum class Helper { kMissing, kEndsAtOnce, kOtherDriver, kSilent };

struct Misbehaving {
  const char* name;
  Helper helper;
  const char* line;  // what the one line gives as the reason; none for kSilent, which starts
};
const Misbehaving kMisbehaving[] = {
    {"missing", Helper::kMissing, "is missing"},
    {"ends at once", Helper::kEndsAtOnce, "it ended before it was ready"},
    {"on another driver", Helper::kOtherDriver, "is not the host's"},
    {"never answers", Helper::kSilent, nullptr},
};

std::string GLString(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

// An executable script that says it is ready on a driver of `identity`, then reads nothing more.
std::string ReadyScript(const std::string& name, const std::string& identity, const char* then) {
  const std::string dir = ScriptsDir();
  mkdir(dir.c_str(), 0700);
  const std::string ready = dir + "/" + name + ".ready", script = dir + "/" + name;
  const kelo::trial::Header header{kelo::trial::kMagic, uint32_t(kelo::trial::Ready::kReady), 0,
                                   uint32_t(identity.size())};
  std::ofstream(ready, std::ios::binary).write(reinterpret_cast<const char*>(&header), sizeof header) << identity;
  std::ofstream(script) << "#!/bin/sh\ncat '" << ready << "'\nexec " << then << "\n";
  chmod(script.c_str(), 0700);
  return script;
}

std::string HelperPath(Helper helper) {
  const std::string host = GLString(GL_VENDOR) + "\n" + GLString(GL_RENDERER) + "\n" + GLString(GL_VERSION) + "\n";
  switch (helper) {
    case Helper::kMissing: return "/nonexistent/kelo-shader-trial";
    case Helper::kEndsAtOnce: return "/bin/true";
    case Helper::kOtherDriver: return ReadyScript("other", "Another\nrenderer\n9.9\n", "cat > /dev/null");
    case Helper::kSilent: return ReadyScript("silent", host, "sleep 30");
  }
  return {};
}

TEST_P(ShaderTrial, WhereTheProcessCannotServeOneLineSaysSoAndTheCheckAloneBoundsItemPrograms) {
  const Row slow = HeldHostsRows()[6];
  // Measured while the library's own process serves.
  const std::chrono::milliseconds budget = TrialBudgetFor(GlScript, CheapFragment);
  for (const Misbehaving& m : kMisbehaving) {
    SCOPED_TRACE(m.name);
    testing::ForgetShaderTrialVerdicts();
    LogCapture log;
    testing::SetShaderTrialExecutable(HelperPath(m.helper));
    vkDestroyLibData();
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
    if (m.helper == Helper::kMissing) {
      EXPECT_EQ(log.Count("no trial process"), 1u) << log.text();
    }
    // The library's own programs, built again, never go to the trial process.
    ReleaseLibraryGL();
    invert_ = 0;
    EXPECT_TRUE(NoItemFrameIsRight());
    EXPECT_TRUE(RefusedLines(log).empty()) << log.text();
    AwaitTrialStart(m.helper == Helper::kSilent);
    if (m.line) {
      // An item's program is built, bounded by the check alone.
      EXPECT_TRUE(InvertingItemIsRight());
      EXPECT_EQ(log.Count("no trial process"), 1u) << log.text();
      EXPECT_NE(log.text().find(m.line), std::string::npos) << log.text();
      EXPECT_NE(log.text().find("item programs are bounded by the shader text check alone"), std::string::npos);
      // Today's check still refuses what is past its bounds.
      const int deep = CreateItem({{"script.js", ScreenQuadScript("vec4 shader_main(){ float x = 1.0; return vec4(x" +
                                                                   Repeat("+x", 1000) + "); }")}});
      RenderRgba(input_, kW, kH, {deep});
      EXPECT_EQ(ItemText(deep, "quad").find("error: Vantelisk.RenderScreenQuad: the shader text is refused: "), 0u);
      vkDestroyItem(deep);
    } else {
      // A process that never answers: each item program is refused once the item's budget is spent.
      EXPECT_EQ(log.Count("no trial process"), 0u) << log.text();
      // A library pass an item asks for is built from the library's own texts: not sent either.
      const int blur = CreateItem({{"script.js", AttemptingScript("RenderNonFace",
                                                                  "attempt('blur', function () { return Vantelisk.GaussianBlur(2.0); });")}});
      RenderRgba(input_, kW, kH, {blur});
      EXPECT_EQ(ItemText(blur, "blur"), "1");
      EXPECT_TRUE(RefusedLines(log).empty()) << log.text();
      vkDestroyItem(blur);
      const Frame f = FrameOf(GlScript(Fragment(slow)), budget);
      EXPECT_TRUE(EndedWithin(f.took, PromisedBound(budget)));
      ExpectOneRefusal(f, {"gl.compileShader", "gl.linkProgram"}, {kPastTime});
      vkDestroyItem(f.item);
    }
    testing::SetShaderTrialExecutable("");
  }
  testing::ForgetShaderTrialVerdicts();
  NextItemIsRight();
}

TEST_P(ShaderTrial, AStartTheBuildWaitsForCostsTheItemNothingOfItsBudget) {
  // The item's work: a program built in the trial process, then enough steps for the engine to
  // look at the clock.
  const auto script = [] {
    const std::string text = "vec4 shader_main(){ return vec4(" + std::to_string(NextSeed()) + ".0 * st.x); }";
    return AttemptingScript("RenderNonFace", "var TEXT = " + ScriptString(text) +
                                                 ";\nattempt('quad', function () { return Vantelisk.RenderScreenQuad(TEXT, {}, {}); });"
                                                 " for (var i = 0; i < 100000; i++) {}"
                                                 " attempt('after', function () { return 'ran'; });");
  };
  // Its frame as it runs here now, each the first build of a process started just before.
  std::chrono::nanoseconds slowest_work{0};
  for (int run = 0; run < 3; ++run) {
    testing::SetShaderTrialExecutable("");
    AwaitTrialStart(true);
    ASSERT_GT(testing::ShaderTrialPid(), 0);
    const Frame f = FrameOf(script(), kRoomyBudget);
    EXPECT_EQ(ItemText(f.item, "after"), "ran");
    vkDestroyItem(f.item);
    slowest_work = std::max<std::chrono::nanoseconds>(slowest_work, f.took.wall);
  }
  // The start waits twice the item's budget before the process's own: charged to the item, it
  // would spend that budget whatever the machine leaves the item's work. The host call waits for
  // it past the second it gives starts, and the start is not taken as slow.
  testing::SetShaderTrialStartGrace(kRoomyBudget);
  testing::SetShaderTrialStartWait(kRoomyBudget);
  const std::string dir = ScriptsDir();
  mkdir(dir.c_str(), 0700);
  const auto ms = [](Clock::duration d) { return std::chrono::ceil<std::chrono::milliseconds>(d).count(); };
  WithRoomLeft(BudgetBeside(slowest_work, kTrialBudget), [&](std::chrono::milliseconds budget, WorkEnded& ended) {
    const std::chrono::milliseconds wait = 2 * budget;
    // A script of each try's own: a start of an earlier try may still read its own.
    const std::string slow = dir + "/slow_" + std::to_string(wait.count());
    std::ofstream(slow) << "#!/bin/sh\nsleep " << wait.count() / 1000 << "." << std::setfill('0') << std::setw(3)
                        << wait.count() % 1000 << "\nexec '" << testing::ShaderTrialExecutableBesideLibrary()
                        << "' \"$@\"\n";
    chmod(slow.c_str(), 0700);
    // The item is made first: the whole start falls in its frame.
    const int item = CreateItem({{"script.js", script()}});
    const Clock::time_point asked = Clock::now();
    testing::SetShaderTrialExecutable(slow);
    const Frame f = FrameOf(item, budget);
    const std::string under = "the start waiting " + std::to_string(wait.count()) +
                              " ms before the process's own, and the item's frame up to " +
                              std::to_string(ms(slowest_work)) + " ms here";
    EXPECT_GE(Clock::now() - asked, wait) << "the item's frame ended before the start its build waited for, " << under;
    ended.Expect("its program", Gave(f.refused, std::vector<std::string>{}) << ", " << under);
    ended.Expect("its program's draw", Gave(ItemText(f.item, "quad"), "1") << ", " << under);
    ended.Expect("its steps after it", Gave(ItemText(f.item, "after"), "ran") << ", " << under);
    vkDestroyItem(f.item);
  });
}

KELO_ISOLATION_CONTEXTS(ShaderTrial);

}  // namespace
}  // namespace kelo::test
