// The engine's own readers of nested data an item script hands it, JSON.parse (with and without a
// reviver) and CBOR.decode, over arrays and objects nested 10^2, 10^4 and 10^6 deep, when the item
// is made and in its frame: each stops the script with one RangeError line, so the item is refused
// or its frame goes on, and the inverting item listed after it inverts the frame. As deep as the
// limit still reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_recursion.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr int kW = 32, kH = 16;

// Script text making `depth` arrays or objects one within the other in `text`, then reading it.
struct Reader {
  const char* name;
  const char* read;  // of `text`
};
const Reader kReaders[] = {
    {"JSON.parse", "JSON.parse(text);"},
    {"JSON.parse with a reviver", "JSON.parse(text, function (k, v) { return v; });"},
    {"CBOR.decode", "CBOR.decode(bytes);"},
};

// The texts are made in a few steps whatever their depth (repeat, and copies that double).
std::string Body(bool arrays, size_t depth, const Reader& reader) {
  // CBOR: arrays of one element (0x81) or maps of one pair keyed "a" (0xA1 0x61 0x61), the
  // innermost empty (0x80, 0xA0).
  return "var n = " + std::to_string(depth) + ";\n" +
         "function repeated(pattern, n) {\n"
         "  var p = pattern.length, b = new Uint8Array(n * p);\n"
         "  for (var i = 0; i < p; i++) b[i] = pattern[i];\n"
         "  for (var k = p; k < n * p; k *= 2) b.set(b.subarray(0, Math.min(k, n * p - k)), k);\n"
         "  return b;\n"
         "}\n" +
         (arrays ? "var text = '['.repeat(n) + ']'.repeat(n);\n"
                   "var bytes = repeated([0x81], n); bytes[n - 1] = 0x80;\n"
                 : "var text = '{\"a\":'.repeat(n - 1) + '{}' + '}'.repeat(n - 1);\n"
                   "var bytes = repeated([0xA1, 0x61, 0x61], n).subarray(0, 3 * n - 2); bytes[3 * n - 3] = 0xA0;\n") +
         reader.read + "\n";
}

class ScriptNesting : public LibraryGLTest {
 protected:
  // Not about time: the deepest texts' making fits this budget on a slow or busy machine.
  const ScopedScriptBudget untimed_{kRoomyBudget};
  void SetUp() override {
    LibraryGLTest::SetUp();
    input_ = Gradient(kW, kH);
    inverting_ = CreateItem({{"script.js", InvertingScript()}});
    ASSERT_GT(inverting_, 0);
  }
  // The inverting item inverts the frame, listed after `item` (none when 0).
  void ExpectInverted(int item) {
    std::vector<int> items = {inverting_};
    if (item > 0) items.insert(items.begin(), item);
    int drawn = 0;
    const std::vector<uint8_t> out = RenderRgba(input_, kW, kH, items, 0x1F0, ++frame_, &drawn);
    EXPECT_NE(drawn, 0);
    EXPECT_LE(MaxDifference(out, Inverted(input_)), 1);
  }
  std::vector<uint8_t> input_;
  int inverting_ = 0;
  int frame_ = 0;
};

TEST_F(ScriptNesting, ADeepTextStopsTheScriptWithOneLineAndTheOtherItemDraws) {
  for (const Reader& reader : kReaders)
    for (bool arrays : {true, false})
      for (size_t depth : {size_t(100), size_t(10'000), size_t(1'000'000)}) {
        SCOPED_TRACE(std::string(reader.name) + (arrays ? ", arrays " : ", objects ") + std::to_string(depth));
        const std::string body = Body(arrays, depth, reader);
        {
          LogCapture log(4);
          const int item = CreateItem({{"script.js", "(function () {\n" + body + "return {}; })()"}});
          EXPECT_EQ(item, 0) << "the script's creation stopped";
          EXPECT_EQ(log.Count("RangeError"), 1u) << log.text().substr(0, 1000);
          ExpectInverted(item);
        }
        {
          const int item = CreateItem({{"script.js", "({ RenderNonFace: function () {\n" + body + "} })"}});
          ASSERT_GT(item, 0);
          LogCapture log(4);
          ExpectInverted(item);
          EXPECT_EQ(log.Count("RangeError"), 1u) << log.text().substr(0, 1000);
          vkDestroyItem(item);
        }
      }
}

TEST_F(ScriptNesting, AsDeepAsTheLimitReads) {
  for (const Reader& reader : kReaders)
    for (bool arrays : {true, false}) {
      SCOPED_TRACE(std::string(reader.name) + (arrays ? ", arrays" : ", objects"));
      LogCapture log(4);
      const int item = CreateItem(
          {{"script.js", "(function () {\n" + Body(arrays, size_t(kJsonDepthLimit), reader) + "return {}; })()"}});
      EXPECT_GT(item, 0) << log.text().substr(0, 1000);
      ExpectInverted(item);
      vkDestroyItem(item);
    }
}

}  // namespace
}  // namespace kelo::test
