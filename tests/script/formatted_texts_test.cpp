// What the engine formats (duk_push_sprintf, and with it the message of duk_error and of an error
// object a native makes) is the whole text at any length, formatted into a buffer the length the C
// library says it needs: a native that quotes a script's long text in its error formats it twice,
// not once for every doubling of a buffer from 256 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "script_fixture.h"

namespace {

using kelo::test::ScriptTest;
using Clock = std::chrono::steady_clock;

class FormattedTexts : public ScriptTest {
 protected:
  std::string Formatted(const std::string& text) {
    duk_size_t length = 0;
    const char* made = duk_push_sprintf(ctx, "<%s|%d>", text.c_str(), 42);
    duk_get_lstring(ctx, -1, &length);
    std::string out(made, length);
    duk_pop(ctx);
    return out;
  }
};

TEST_F(FormattedTexts, AreWholeAtEveryLength) {
  for (const size_t n : {size_t(0), size_t(1), size_t(240), size_t(250), size_t(251), size_t(252), size_t(1000),
                         size_t(1) << 20}) {
    SCOPED_TRACE(n);
    const std::string text(n, 'x');
    EXPECT_EQ(Formatted(text), "<" + text + "|42>");
  }
}

// The engine's formatting of an 8 MiB argument against one pass of the C library's over it that
// overflows a small buffer, as the engine's first pass does, and the string made of it: best of five
// each, timed in turn, so a moment's load weighs on both alike. Once for each doubling would be
// some sixteen such passes.
TEST_F(FormattedTexts, ALongArgumentIsFormattedTwice) {
  const std::string text(8 << 20, 'x');
  const auto time = [](auto&& work) {
    const Clock::time_point start = Clock::now();
    work();
    return Clock::now() - start;
  };
  Clock::duration engine = Clock::duration::max(), once = Clock::duration::max();
  for (int run = 0; run < 5; ++run) {
    engine = std::min(engine, time([&] {
                        duk_push_sprintf(ctx, "%s", text.c_str());
                        duk_pop(ctx);
                      }));
    once = std::min(once, time([&] {
                      char small[256];
                      const int n = std::snprintf(small, sizeof small, "%s", text.c_str());
                      duk_push_lstring(ctx, text.data(), size_t(n));
                      duk_pop(ctx);
                    }));
  }
  std::printf("[ figures  ] an 8 MiB argument: the engine %.1f ms, one pass %.1f ms\n",
              std::chrono::duration<double, std::milli>(engine).count(),
              std::chrono::duration<double, std::milli>(once).count());
  EXPECT_LT(engine, 3 * once + std::chrono::milliseconds(10))
      << "the engine " << std::chrono::duration<double, std::milli>(engine).count() << " ms, one pass "
      << std::chrono::duration<double, std::milli>(once).count() << " ms";
}

}  // namespace
