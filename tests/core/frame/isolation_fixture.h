// Frames through the public calls on the 3.3 compatibility and core contexts, for the tests of
// what one item can do to the host and to the other items.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/gl_test.h"
#include "support/promised_bounds.h"
#include "tests/core/frame/render_frame.h"

namespace kelo::test {

// The input of w x h through a frame of these items, against what it should give.
inline ::testing::AssertionResult FrameGives(const std::vector<uint8_t>& input, int w, int h,
                                             const std::vector<int>& items, const std::vector<uint8_t>& expected) {
  const int worst = MaxDifference(RenderRgba(input, w, h, items), expected);
  if (worst <= 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the frame differs by up to " << worst;
}

// What one item does to what items share: its script, run from script.js and from a frame callback.
struct Clobber {
  const char* name;
  const char* script;
};

class IsolationTest : public GLTestBase, public ::testing::WithParamInterface<GLVariant> {
 protected:
  IsolationTest() : GLTestBase(GetParam()) {}
  void SetUp() override {
    GLTestBase::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    ReleaseLibraryGL();
    GLTestBase::TearDown();
  }

  static constexpr int kW = 48, kH = 32;

  // The input through a frame of these items, against what it should give.
  ::testing::AssertionResult FrameGives(const std::vector<int>& items, const std::vector<uint8_t>& expected) {
    return test::FrameGives(input_, kW, kH, items, expected);
  }
  ::testing::AssertionResult NoItemFrameIsRight() { return FrameGives({}, input_); }
  int InvertingItem() {
    if (invert_ == 0) invert_ = CreateItem({{"script.js", InvertingScript()}});
    return invert_;
  }
  ::testing::AssertionResult InvertingItemIsRight() {
    InvertingItem();
    if (invert_ <= 0) return ::testing::AssertionFailure() << "no inverting item";
    return FrameGives({invert_}, Inverted(input_));
  }
  // How long a frame of these items takes here now, once a first frame built their programs under
  // the untimed budget: the work a budget beside them is set from (BudgetBeside).
  std::chrono::nanoseconds FrameTimeOf(const std::vector<int>& items) {
    const ScopedScriptBudget untimed(kRoomyBudget);
    RenderRgba(input_, kW, kH, items);
    return SlowestOfThree([&] { RenderRgba(input_, kW, kH, items); });
  }
  // How long a new item's first frame takes here now, with this script, once a first such item
  // had its program tried under the untimed budget: the work a budget beside new items is set from.
  std::chrono::nanoseconds FirstFrameTimeOf(const std::string& script) {
    const ScopedScriptBudget untimed(kRoomyBudget);
    const auto first_frame = [&] {
      const int item = CreateItem({{"script.js", script}});
      RenderRgba(input_, kW, kH, {item});
      vkDestroyItem(item);
    };
    first_frame();
    return SlowestOfThree(first_frame);
  }

  // Each clobber made by one item, then each teardown a host may make before the next item;
  // `right` says whether later items and frames are right.
  template <size_t N>
  void AfterEachClobber(const Clobber (&clobbers)[N], const std::function<::testing::AssertionResult()>& right) {
    const std::pair<const char*, std::function<void()>> teardowns[] = {
        {"none", [] {}},
        {"vkDestroyAllItems", [] { vkDestroyAllItems(); }},
        {"vkOnDeviceLost", [] { vkOnDeviceLost(); }},
        {"vkDestroyLibData and vkSetup",
         [] {
           vkDestroyLibData();
           ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
         }},
        {"vkOnDeviceLost, vkDestroyLibData and vkSetup",
         [] {
           vkOnDeviceLost();
           vkDestroyLibData();
           ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
         }},
    };
    for (const Clobber& clobber : clobbers) {
      for (bool in_callback : {false, true}) {
        for (const auto& [teardown_name, teardown] : teardowns) {
          SCOPED_TRACE(std::string(clobber.name) + (in_callback ? " in RenderNonFace" : " in script.js") + ", then " +
                       teardown_name);
          const std::string script = in_callback
                                         ? std::string("({ RenderNonFace: function (f) { ") + clobber.script + " } })"
                                         : std::string(clobber.script) + "\n({})";
          const int item = CreateItem({{"script.js", script}});
          ASSERT_GT(item, 0);
          RenderRgba(input_, kW, kH, {item});
          teardown();
          invert_ = 0;  // made again: a teardown may have taken it
          EXPECT_TRUE(right());
          vkDestroyAllItems();
        }
      }
    }
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  int invert_ = 0;
};

// Text an item's GetParam gives for name ("" when none).
inline std::string ItemText(int item, const char* name) {
  std::string text(4096, '\0');
  int n = vkItemGetParams(item, name, text.data(), int(text.size()));
  if (n > int(text.size())) {
    // The call gives the whole length of a longer text: asked again with room for it.
    text.assign(size_t(n), '\0');
    n = vkItemGetParams(item, name, text.data(), n);
  }
  text.resize(n > 0 ? std::min(size_t(n), text.size()) : 0);
  return text;
}

// A text as a script's string literal.
inline std::string ScriptString(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\'' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out + "'";
}

// The script of an item that records what each step of `body` gave (or the error it threw) in
// this.r, read back with GetParam(step). `body` runs in `callback` and calls attempt(name, fn).
inline std::string AttemptingScript(const std::string& callback, const std::string& body) {
  return "({ r: {},\n"
         "  attempt: function (name, fn) { try { this.r[name] = String(fn()); }"
         " catch (e) { this.r[name] = 'error: ' + e.message; } },\n"
         "  " + callback + ": function () { var self = this; var attempt = function (n, fn) { self.attempt(n, fn); };\n" +
         body + "\n  },\n"
         "  GetParam: function (n) { return this.r[n] === undefined ? '' : this.r[n]; } })";
}

inline std::string VariantLabel(const ::testing::TestParamInfo<GLVariant>& info) { return VariantName(info.param); }

// For tests that are not about time: every call runs under a budget that no machine, however
// slow or busy, spends, so a call that does much work (hundreds of natives, a heap filled) ends
// as it would on an idle machine.
class UntimedTest : public IsolationTest {
 protected:
  void SetUp() override {
    IsolationTest::SetUp();
    SetScriptTimeBudget(kRoomyBudget);
  }
  void TearDown() override {
    SetScriptTimeBudget(kDefaultScriptTimeBudget);
    IsolationTest::TearDown();
  }
};

// For tests that count storage: what fits is what the storage bound lets fit.
class StorageCountTest : public UntimedTest {};

#define KELO_ISOLATION_CONTEXTS(Suite)                                                                    \
  INSTANTIATE_TEST_SUITE_P(Contexts, Suite, ::testing::Values(GLVariant::Compat33, GLVariant::Core33), \
                           VariantLabel)

}  // namespace kelo::test
