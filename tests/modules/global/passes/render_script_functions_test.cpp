// After set-up every global pass that item scripts start themselves is a function of "Vantelisk",
// before any item exists.
#include <gtest/gtest.h>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"

namespace kelo::test {
namespace {

TEST(RenderScriptFunctions, AllElevenAreFunctionsOfTheGlobalObject) {
  ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  const char* names[] = {"RenderAR",       "RenderARWithLight", "RunVideoFilters",   "RenderBodyMask",
                         "RenderBodyMaskBack", "GaussianBlur",  "GreenScreen",       "GreenScreenChange",
                         "RenderScreenQuad",   "RenderARV2",    "RenderARV3"};
  for (const char* name : names) {
    const std::string text = std::string("typeof Vantelisk.") + name;
    EXPECT_EQ(dukglue_peval<DukValue>(g_context.m_jscontext.get(), text.c_str()).as_string(), "function") << name;
  }
  // The placeholder answers 1 whatever it is given, without a GL context.
  EXPECT_EQ(dukglue_peval<DukValue>(g_context.m_jscontext.get(), "Vantelisk.RenderARV3(1, 'x', {}, null)").as_double(),
            1.0);
}

}  // namespace
}  // namespace kelo::test
