// The engine's writers (JSON.stringify, Duktape.enc, CBOR.encode) follow what a script built itself
// as deep as kWriterDepthLimit, on the stack a render thread of this tree has: a chain of that
// depth is written as before, one level deeper is a RangeError, and the stack the deepest takes is
// within what a script's call leaves. The readers (JSON.parse, CBOR.decode) keep the one nesting
// limit of what the library reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/script_recursion.h"
#include "tests/support/thread_stack.h"
#include "tests/script/script_fixture.h"

namespace kelo::test {
namespace {

// A chain of `depth` arrays, each holding the next, the innermost empty.
std::string Chain(int depth) {
  return "var a = []; for (var i = 1; i < " + std::to_string(depth) + "; i++) a = [a]; return ";
}

struct Writer {
  const char* name;
  const char* write;  // of `a`, as a number that tells what was written
};

constexpr Writer kWriters[] = {
    {"JSON.stringify", "JSON.stringify(a).length"},
    {"Duktape.enc jx", "Duktape.enc('jx', a).length"},
    {"Duktape.enc jc", "Duktape.enc('jc', a).length"},
    {"CBOR.encode", "CBOR.encode(a).byteLength"},
};

using WriterDepth = ScriptTest;

TEST_F(WriterDepth, AChainAsDeepAsTheLimitIsWrittenOnARenderThreadsStackAndOneDeeperIsARangeError) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    std::string deepest, deeper;
    // A JSON text of the chain is two brackets a level; CBOR one byte.
    const std::string expected = std::to_string(std::string(w.name) == "CBOR.encode" ? kWriterDepthLimit
                                                                                       : 2 * kWriterDepthLimit);
    OnThreadStack(kModestStack, [&] {
      deepest = Run(Chain(kWriterDepthLimit) + w.write);
      deeper = Run(Chain(kWriterDepthLimit + 1) + w.write);
    });
    EXPECT_EQ(deepest, expected);
    EXPECT_EQ(deeper, "caught: encode recursion limit");
  }
}

TEST_F(WriterDepth, TheDeepestWriteTakesLessStackThanAScriptsCallLeavesOfARenderThread) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const auto taken = [&](int depth) {
      return StackTakenBy([&] { EXPECT_EQ(Run(Chain(depth) + w.write).rfind("caught", 0), std::string::npos); });
    };
    const size_t shallow = taken(8), deepest = taken(kWriterDepthLimit);
    std::printf("%s: %zu bytes of stack a level\n", w.name, (deepest - shallow) / size_t(kWriterDepthLimit - 8));
    EXPECT_LT(deepest, kModestStack - kNativeStackReserve);
  }
}

TEST_F(WriterDepth, TheReadersKeepTheNestingLimitOfWhatTheLibraryReads) {
  EXPECT_EQ(Run(Chain(kJsonDepthLimit) + "JSON.parse(JSON.stringify(a)) ? 'read' : ''"), "read");
  EXPECT_EQ(Run(Chain(kJsonDepthLimit + 1) + "JSON.parse(JSON.stringify(a))"), "caught: decode recursion limit");
  EXPECT_EQ(Run(Chain(kJsonDepthLimit) + "CBOR.decode(CBOR.encode(a)) ? 'read' : ''"), "read");
  EXPECT_EQ(Run(Chain(kJsonDepthLimit + 1) + "CBOR.decode(CBOR.encode(a))"), "caught: decode recursion limit");
}

}  // namespace
}  // namespace kelo::test
