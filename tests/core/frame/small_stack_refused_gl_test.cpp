// A thread whose stack is below the least the library asks for is refused every exported call: each
// returns its failure at once, and one line on each such thread says why, never an abort (a script,
// the GL driver or a reader would overflow such a stack). What the library holds is untouched: a
// thread of the least stack renders the items as before.
#include <string>

#include "core/api/kelo.h"
#include "script/script_recursion.h"
#include "tests/core/frame/isolation_fixture.h"
#include "tests/core/frame/small_stack.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kTooSmall = kRenderThreadStack / 2;  // the sanitizers' own frames need more
#else
constexpr size_t kTooSmall = 64 * 1024;
#endif

using SmallStackRefused = IsolationTest;

TEST_P(SmallStackRefused, EveryCallOnAThreadBelowTheLeastStackIsRefusedWithOneLine) {
  const int item = InvertingItem();
  ASSERT_GT(item, 0);
  std::vector<uint8_t> in = input_, out(input_.size());
  const struct {
    const char* api;
    int (*call)(int item, uint8_t* in, uint8_t* out);
    int failure;
  } kCalls[] = {
      {"vkSetup", [](int, uint8_t*, uint8_t*) { return vkSetup(nullptr, 0, nullptr); }, 0},
      {"vkRenderItemsEx",
       [](int it, uint8_t* in, uint8_t* o) {
         return vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, o, FRAME_FORMAT_RGBA_BUFFER, in, kW, kH, 0, &it, 1);
       },
       0},
      {"vkRender",
       [](int it, uint8_t* in, uint8_t* o) {
         return vkRender(FRAME_FORMAT_RGBA_BUFFER, o, FRAME_FORMAT_RGBA_BUFFER, in, kW, kH, 0, &it, 1, 0x1F0, nullptr);
       },
       0},
      {"vkCreateItemFromPackage",
       [](int, uint8_t* in, uint8_t*) { return vkCreateItemFromPackage(in, 64); }, 0},
      {"vkItemSetParamd", [](int it, uint8_t*, uint8_t*) { return vkItemSetParamd(it, "level", 1.0); }, 0},
      {"vkCreateScene", [](int, uint8_t*, uint8_t*) { return vkCreateScene(); }, -1},
      {"vkDestroyItem", [](int it, uint8_t*, uint8_t*) { vkDestroyItem(it); return 0; }, 0},
  };
  // Each table order on a thread of its own: whichever call comes first says it, once.
  for (const auto& first : kCalls) {
    SCOPED_TRACE(std::string("first ") + first.api);
    LogCapture log(3);
    OnStack(egl(), kTooSmall, [&] {
      for (const auto* c = &first; c != std::end(kCalls); ++c)
        EXPECT_EQ(c->call(item, in.data(), out.data()), c->failure) << c->api;
      for (const auto* c = std::begin(kCalls); c != &first; ++c)
        EXPECT_EQ(c->call(item, in.data(), out.data()), c->failure) << c->api;
    });
    const std::string line = std::string(first.api) + ": refused: this thread's stack is " +
                             std::to_string(kTooSmall / 1024) + " KiB, below the 256 KiB the library needs";
    EXPECT_EQ(log.Count("refused: this thread's stack"), 1u) << log.text();
    EXPECT_EQ(log.text().rfind(line, 0), 0u) << log.text();
  }
  // The item was neither destroyed nor changed, and a thread of the least stack draws it.
  OnStack(egl(), kRenderThreadStack, [&] { EXPECT_TRUE(InvertingItemIsRight()); });
}

KELO_ISOLATION_CONTEXTS(SmallStackRefused);

}  // namespace
}  // namespace kelo::test
