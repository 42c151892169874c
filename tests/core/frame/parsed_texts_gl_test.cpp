// A native that parses a JSON text for the item, one its script hands it (a bone map, a skeleton)
// or an entry of its package (an animation's description, a blendshape's header), parses it under
// the item's budget and limit: a text of 16 MiB, eight million zeros, handed to it near the
// budget's end ends the frame within the budget and a second, and the process keeps nothing of it.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "script/script_budget.h"
#include "support/promised_bounds.h"
#include "support/thread_stack.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

using ParsedTexts = IsolationTest;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// After `spend` ms of its own work in the frame, the item makes the call `task` names with the
// text, the package's zeros.json as a script string.
constexpr char kScript[] = R"JS(
var CALLS = {
  LoadAnimationData: function () { Vantelisk.LoadAnimationData('zeros.json', 'zeros.json', 'zeros.json'); },
  LoadBlendshape: function () { Vantelisk.LoadBlendshape('zeros.json', 'zeros.json'); },
  CreateBone: function (t) { Vantelisk.CreateBone(t); },
  CreateBoneAnimationMemory: function (t) { Vantelisk.CreateBoneAnimationMemory(t); },
  CreateBoneAnimationMemoryMat16: function (t) { Vantelisk.CreateBoneAnimationMemoryMat16(t); }
};
({
  task: '', spend: 0,
  SetParam: function (n, v) { this[n] = v; },
  GetParam: function (n) { return String(this[n]); },
  RenderNonFace: function () {
    if (!this.task) return;
    var task = this.task, t0 = Date.now(), text = '{"bones": [0' + ',0'.repeat((8 << 20) - 8) + ']}';
    this.task = '';
    while (Date.now() - t0 < this.spend) {}
    try { CALLS[task](text); } catch (e) {}
  }
})
)JS";

std::string Zeros() {
  std::string text = "{\"bones\": [0";
  while (text.size() + 4 < 16 * kMiB) text += ",0";
  return text + "]}";
}

TEST_P(ParsedTexts, AreParsedUnderTheItemsBudget) {
  const int item = CreateItem({{"script.js", kScript}, {"zeros.json", Zeros()}});
  ASSERT_GT(item, 0);
  RenderRgba(input_, kW, kH, {item});
  const uint64_t before = ProcessMemoryInUse();
  constexpr std::chrono::milliseconds kBudget{250};
  std::string figures;
  for (const char* native : {"LoadAnimationData", "LoadBlendshape", "CreateBone", "CreateBoneAnimationMemory",
                             "CreateBoneAnimationMemoryMat16"}) {
    SCOPED_TRACE(native);
    vkItemSetParams(item, "task", native);
    vkItemSetParamd(item, "spend", double((kBudget - std::chrono::milliseconds(60)).count()));
    const ScopedScriptBudget budget(kBudget);
    const Interval took = TimeOf([&] { RenderRgba(input_, kW, kH, {item}); });
    figures += std::string(" ") + native + " " +
               std::to_string(std::chrono::round<std::chrono::milliseconds>(took.wall).count()) + " ms;";
    EXPECT_TRUE(EndedWithin(took, PromisedBound(kBudget) + std::chrono::milliseconds(500)));
    const uint64_t now = ProcessMemoryInUse();
    EXPECT_LT(now, before + 200'000'000) << (now - before) / kMiB << " MiB more";
  }
  std::printf("[ figures  ] frames at a budget of 250 ms:%s\n", figures.c_str());
  vkDestroyItem(item);
}

// A scene text is read in the item's creation, after its script: 64 MiB of zeros, read in the
// creation's last moments, end it within its budget and a second.
TEST_P(ParsedTexts, ASceneIsParsedUnderTheCreationsBudget) {
  constexpr std::chrono::milliseconds kBudget{250};
  std::string scene = "{\"scene\": [], \"pad\": [0";
  while (scene.size() + 4 < 64 * kMiB) scene += ",0";
  scene += "]}";
  const std::vector<unsigned char> package = PlainPackage(
      {{"script.js", "var t0 = Date.now(); while (Date.now() - t0 < 190) {}\n({})"}, {"scene.json", scene}});
  scene = std::string();
  const uint64_t before = ProcessMemoryInUse();
  const ScopedScriptBudget budget(kBudget);
  int item = 0;
  const Interval took = TimeOf([&] { item = CreateItemInBudget(package); });
  EXPECT_TRUE(EndedWithin(took, PromisedBound(kBudget) + std::chrono::milliseconds(500)));
  EXPECT_EQ(item, 0);  // stopped in its creation
  const uint64_t now = ProcessMemoryInUse();
  EXPECT_LT(now, before + 200'000'000) << (now - before) / kMiB << " MiB more";
  std::printf("[ figures  ] a creation that reads a 64 MiB scene: %lld ms\n",
              static_cast<long long>(std::chrono::round<std::chrono::milliseconds>(took.wall).count()));
  if (item > 0) vkDestroyItem(item);
}

KELO_ISOLATION_CONTEXTS(ParsedTexts);

}  // namespace
}  // namespace kelo::test
