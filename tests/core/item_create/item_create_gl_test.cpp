// After every refused package a good one still loads and draws, on the 3.3 compatibility context.
#include "core/gl/gl_script_technique.h"
#include "item_create_support.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

class ItemCreateGL : public GLTest {
 protected:
  void SetUp() override {
    // The base class comes first because the library is set up on the context it provides;
    // TearDown runs in the opposite order, so GL objects are released while that context still
    // exists.
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    TestKeys::Set();
  }
  void TearDown() override {
    TestKeys::Clear();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
};

TEST_F(ItemCreateGL, AGoodPackageDrawsAfterEveryRefusal) {
  const size_t techniques = g_context.m_techniques.size();
  const size_t targets = g_context.m_rtts.size();
  for (const BadPackage& p : BadPackages()) {
    // Some cases need the keys gone; setting them again after each case keeps the next one
    // independent.
    if (p.clear_keys) TestKeys::Clear();
    LogCapture log;
    EXPECT_EQ(Create(p), 0) << p.what;
    EXPECT_TRUE(log.Has(p.line)) << p.what;
    TestKeys::Set();
  }
  // Refusals may leave empty slots behind, but no item, technique or render target.
  EXPECT_EQ(LiveItems(), 0);
  EXPECT_EQ(g_context.m_techniques.size(), techniques);
  EXPECT_EQ(g_context.m_rtts.size(), targets);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const int handle = CreateItem(Envelope(PlainPackage({{"script.js", InvertingScript()}}), true));
  ASSERT_GE(handle, 1);
  ItemFrameHarness frame(64, 64);
  frame.SetInput(Gradient(64, 64));
  // A difference of 1 per channel is allowed for rounding.
  EXPECT_LE(MaxDifference(frame.Render({handle}), Inverted(frame.input())), 1);
}

}  // namespace
}  // namespace kelo::test
