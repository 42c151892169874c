// An item's shader sources are its own: the controller item's technique whose stage names a source
// of its package is built from that source, another item's technique naming it is not, and once
// the controller item is gone no item finds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace {

using ItemSources = IsolationTest;

// A whole fragment stage under a name, drawing green, as a controller package carries it.
constexpr char kGreenSource[] =
    "#version 330\n#define SHADER_NAME green_src\nout vec4 o;\nvoid main(){ o = vec4(0.0, 1.0, 0.0, 1.0); }\n";

// An item that draws a quad whose fragment stage names the source; with `controller`, it makes
// the controller from its package first.
int NamingItem(bool controller) {
  const std::string draw =
      "({ RenderNonFace: function () { try { var t = ngl.CheckAndCreateTec('named');\n"
      "  t.SetVertexShader('//opengles 3.0\\nvoid main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }');\n"
      "  t.SetFragmentShader('complete_shader/green_src.glsl'); t.DrawScreenQuad(); } catch (e) {} } })";
  PackageEntries files = {{"script.js", (controller ? "Vantelisk.ControllerCreate(0);\n" : "") + draw}};
  if (controller) files["complete_shader/frag_default.glsl"] = kGreenSource;
  return CreateItem(files);
}

std::vector<uint8_t> Green(int w, int h) {
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0);
  for (size_t i = 0; i < out.size(); i += 4) out[i + 1] = out[i + 3] = 255;
  return out;
}

TEST_P(ItemSources, OnlyTheRegisteringItemsProgramsFindItsSources) {
  const int owner = NamingItem(true);
  ASSERT_GT(owner, 0);
  EXPECT_TRUE(FrameGives({owner}, Green(kW, kH)));
  const int other = NamingItem(false);
  ASSERT_GT(other, 0);
  EXPECT_TRUE(FrameGives({other}, input_));  // its text names no source of its own: nothing drawn
  vkDestroyItem(owner);
  EXPECT_TRUE(NoItemFrameIsRight());
  const int later = NamingItem(false);
  ASSERT_GT(later, 0);
  EXPECT_TRUE(FrameGives({later}, input_));
  EXPECT_TRUE(InvertingItemIsRight());
}

KELO_ISOLATION_CONTEXTS(ItemSources);

}  // namespace
}  // namespace kelo::test
