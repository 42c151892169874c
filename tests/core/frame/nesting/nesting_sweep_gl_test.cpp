// Each file the readers of an example's bundle open (nesting_sweep.h), held by the bundle or not,
// with one value nested deep: the bundle is refused with one line or made, the host goes on and
// the good item beside it draws.
#include <string>
#include <vector>

#include "tests/core/frame/nesting/nesting_sweep.h"

namespace kelo::test {
namespace {

constexpr size_t kDepths[] = {100, 10'000, 1'000'000};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer tree takes every name at the first two depths and every third name at the last:
// those texts take the longest to write, pack and read.
constexpr size_t kDeepestStride = 3;
#else
constexpr size_t kDeepestStride = 1;
#endif

using Nesting = NestingSweep;

TEST_P(Nesting, EveryFileItsReadersOpenNestedDeepIsRefusedWithOneLineOrMade) {
  const std::vector<std::string> names = AskedNames();
  ASSERT_FALSE(names.empty());
  size_t nested = 0;
  for (size_t n = 0; n < names.size(); ++n) {
    const std::string& name = names[n];
    const auto held = SweptFiles().find(name);
    for (bool arrays : {true, false})
      for (size_t depth : kDepths) {
        if (depth == kDepths[2] && n % kDeepestStride != 0) continue;
        const std::string value = NestedText(arrays, depth);
        Files files = SweptFiles();
        if (held == SweptFiles().end()) {
          files[name] = value;
        } else if (!WithFirstLeaf(held->second, value, files[name])) {
          continue;  // no nested data in it: an image, a shader, a script, a blob
        }
        SCOPED_TRACE(name + (arrays ? ": arrays " : ": objects ") + std::to_string(depth) + " deep");
        ++nested;
        RunWith(name, files);
      }
  }
  EXPECT_GT(nested, 0u);
}

INSTANTIATE_TEST_SUITE_P(Examples, Nesting, ::testing::ValuesIn(NestingCases()), NestingCaseName);

}  // namespace
}  // namespace kelo::test
