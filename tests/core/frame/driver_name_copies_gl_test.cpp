// What the driver keeps of the names an item hands it with its programs is the item's: a name
// longer than GLSL allows is refused at once by every call that hands one (bound to an attribute
// location, looked up), a program holds a bounded number of bound names, and each is charged to
// the item's GL storage until the program goes. Its own test program, so that the memory it reads
// is this test's.
#include <cstdint>
#include <string>

#include "support/thread_stack.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

using DriverNameCopies = StorageCountTest;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Each frame binds 24 names of 16 MiB, each a text of its own, to one program; `bound` counts
// those the call took, `refused` those it refused, `said` the last refusal.
constexpr char kLongNames[] = R"JS(
var base = 'x'.repeat((16 << 20) - 12), program = 0, made = 0;
({
  bound: 0, refused: 0, said: '',
  GetParam: function (n) { return String(this[n]); },
  RenderNonFace: function () {
    if (!program) program = gl.createProgram();
    for (var i = 0; i < 24; i++) {
      try { gl.bindAttribLocation(program, 0, String(1e11 + made++) + base); this.bound++; }
      catch (e) { this.refused++; this.said = e.message; }
    }
  }
})
)JS";

TEST_P(DriverNameCopies, NamesLongerThanGLSLAllowsAreRefusedAtOnce) {
  const uint64_t before = ProcessMemoryInUse();
  const int item = CreateItem({{"script.js", kLongNames}});
  ASSERT_GT(item, 0);
  for (int frame = 0; frame < 4; ++frame) RenderRgba(input_, kW, kH, {item});
  const uint64_t now = ProcessMemoryInUse();
  EXPECT_EQ(ItemText(item, "bound"), "0");
  EXPECT_EQ(ItemText(item, "refused"), "96");
  EXPECT_EQ(ItemText(item, "said"), "gl.bindAttribLocation: a name longer than the 1024 bytes a GLSL name may have");
  EXPECT_LT(now, before + kMaxRealmScriptBytes + kMaxItemGLBytes + 200'000'000) << (now - before) / kMiB << " MiB more";
  vkDestroyItem(item);
}

// Binds names of 1,024 bytes, each of its own, to new programs (at most `perProgram` each) until a
// call is refused; `bound` counts those taken, `said` the refusal. Then deletes the programs and
// binds one more.
constexpr char kManyNames[] = R"JS(
var base = 'n'.repeat(1012), made = 0, programs = [];
function bindAll(perProgram) {
  for (;;) {
    var p = gl.createProgram();
    programs.push(p);
    for (var i = 0; i < perProgram; i++) gl.bindAttribLocation(p, 0, 'a' + String(1e10 + made++) + base);
  }
}
({
  bound: 0, said: '', again: '', task: '', perProgram: 0,
  SetParam: function (n, v) { this[n] = v; },
  GetParam: function (n) { return String(this[n]); },
  RenderNonFace: function () {
    if (this.task !== 'bind') return;
    this.task = '';
    var start = made;
    try { bindAll(this.perProgram); } catch (e) { this.said = e.message; }
    this.bound = made - start - 1;
    // The same name again costs nothing more.
    var last = programs[programs.length - 1];
    programs.forEach(function (p) { if (p !== last) gl.deleteProgram(p); });
    programs = [last];
    try { gl.bindAttribLocation(gl.createProgram(), 0, 'fresh'); this.again = 'bound'; } catch (e) { this.again = e.message; }
  }
})
)JS";

TEST_P(DriverNameCopies, BoundNamesAreChargedToTheProgramAndGoWithIt) {
  const int item = CreateItem({{"script.js", kManyNames}});
  ASSERT_GT(item, 0);
  // One program: the names past the bound are refused.
  vkItemSetParamd(item, "perProgram", 100000);
  vkItemSetParams(item, "task", "bind");
  RenderRgba(input_, kW, kH, {item});
  EXPECT_EQ(ItemText(item, "bound"), std::to_string(kMaxProgramBoundNames));
  EXPECT_EQ(ItemText(item, "said"), "gl.bindAttribLocation: the program has 256 names bound, at most 256 are allowed");
  vkDestroyItem(item);
  // Programs of 200 names each: the item's GL storage ends it, and deleting them gives it back.
  const int many = CreateItem({{"script.js", kManyNames}});
  ASSERT_GT(many, 0);
  vkItemSetParamd(many, "perProgram", 200);
  vkItemSetParams(many, "task", "bind");
  RenderRgba(input_, kW, kH, {many});
  const uint64_t each = 1024 + 128;
  const int bound = std::stoi(ItemText(many, "bound"));
  EXPECT_GT(uint64_t(bound) * each, kMaxItemGLBytes * 9 / 10) << bound;
  EXPECT_LE(uint64_t(bound) * each, kMaxItemGLBytes) << bound;
  EXPECT_NE(ItemText(many, "said").find("gl.bindAttribLocation"), std::string::npos) << ItemText(many, "said");
  EXPECT_NE(ItemText(many, "said").find("bytes of GL storage asked for"), std::string::npos) << ItemText(many, "said");
  EXPECT_EQ(ItemText(many, "again"), "bound");
  vkDestroyItem(many);
}

// Each call that looks a name up refuses one past the bound; a name at it is looked up.
TEST_P(DriverNameCopies, LookupsRefuseNamesLongerThanGLSLAllows) {
  const int item = CreateItem({{"script.js", R"JS(
var p = 0;
function tryIt(f) { try { return String(f()); } catch (e) { return e.message; } }
({
  GetParam: function (n) {
    if (!p) p = gl.createProgram();
    var at = 'a'.repeat(1024), past = 'a'.repeat(1025);
    var calls = { attrib: function (s) { return gl.getAttribLocation(p, s); },
                  uniform: function (s) { return gl.getUniformLocation(p, s); },
                  bind: function (s) { gl.bindAttribLocation(p, 0, s); return 'bound'; } };
    var which = n.split(':');
    return tryIt(function () { return calls[which[0]](which[1] === 'at' ? at : past); });
  }
})
)JS"}});
  ASSERT_GT(item, 0);
  for (const char* call : {"attrib", "uniform", "bind"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(ItemText(item, (std::string(call) + ":at").c_str()).find("longer than"), std::string::npos);
    EXPECT_NE(ItemText(item, (std::string(call) + ":past").c_str()).find("a name longer than the 1024 bytes"),
              std::string::npos)
        << ItemText(item, (std::string(call) + ":past").c_str());
  }
  vkDestroyItem(item);
}

KELO_ISOLATION_CONTEXTS(DriverNameCopies);

}  // namespace
}  // namespace kelo::test
