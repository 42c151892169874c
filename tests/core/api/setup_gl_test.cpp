// Set-up and teardown on a current GL context: the flag across set-up, teardown and set-up, one
// GL load and one script environment per process, and the render functions on "Vantelisk".
#include <gtest/gtest.h>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "support/gl_test.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

class Setup : public GLTest {};

TEST_F(Setup, FlagGoesZeroOneZeroOneWithOneScriptEnvironment) {
  LogCapture log;
  EXPECT_EQ(vkIsLibraryInit(), 0);
  EXPECT_EQ(vkGetOpenGLSupported(), 0);
  EXPECT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  EXPECT_EQ(vkIsLibraryInit(), 1);
  EXPECT_EQ(vkGetOpenGLSupported(), 1);
  EXPECT_TRUE(log.Has("gl context:0x"));
  EXPECT_TRUE(log.Has(std::string("vkSetup_Impl: sdk version ") + vkGetVersion()));

  EXPECT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  EXPECT_TRUE(log.Has("kelo already initialized and not destroyed"));

  // A script value made after the first set-up survives teardown and the next set-up.
  dukglue_peval<void>(g_context.m_jscontext.get(), "var kept = 41;");
  vkDestroyLibData();
  EXPECT_EQ(vkIsLibraryInit(), 0);
  EXPECT_TRUE(log.Has("vkDestroyLibData called"));
  EXPECT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  EXPECT_EQ(vkIsLibraryInit(), 1);
  EXPECT_EQ(dukglue_peval<DukValue>(g_context.m_jscontext.get(), "kept + 1").as_double(), 42.0);

  const std::string text = log.text();
  EXPECT_EQ(Count(text, "kelo::InitJSContext"), 1u);
  EXPECT_EQ(Count(text, "kelo::InitOpenGL"), 1u);
  EXPECT_EQ(Count(text, "vkSetup called"), 3u);
}

TEST_F(Setup, ScriptsFindTheRenderFunctionsAndConstantsFromTheStart) {
  ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  auto eval = [](const char* text) { return dukglue_peval<DukValue>(g_context.m_jscontext.get(), text).as_string(); };
  EXPECT_EQ(eval("typeof Vantelisk.RunVideoFilters"), "function");
  EXPECT_EQ(eval("typeof Vantelisk.RenderScreenQuad"), "function");
  EXPECT_EQ(eval("String(KELO_FILTER_TYPE_PRE)"), "1");
  EXPECT_EQ(eval("String(renderbillboardv)"), "4");
  // Every AI type of the wrapper's table, 64-bit masks exact, and the log-module bits.
  for (const AITypeConstant& c : kAITypeScriptConstants)
    EXPECT_EQ(eval((std::string("String(") + c.name + ")").c_str()), std::to_string(c.value)) << c.name;
  EXPECT_EQ(eval("String(VKAITYPE_FACEPROCESSOR_ARMESHV2)"), "2199023255552");
  EXPECT_EQ(eval("String(LOG_MODULE_NONE) + ',' + LOG_MODULE_KELO_RENDER + ',' + LOG_MODULE_JS"), "0,8,8192");
  EXPECT_EQ(eval("typeof LOG_MODULE_ECS"), "undefined");
  LogCapture log;
  eval("console.log('from', 'script', 3); ''");
  EXPECT_TRUE(log.Has("from script 3"));
}

}  // namespace
}  // namespace kelo::test
