// A package's own shader text meets the same check on its way to the driver as a script's: an
// avatar controller whose body shader continues a directive onto a second line, expands macros in
// #if, chains 400 `else if` links or declares an array of 10^9 floats has its program refused with
// one line, the frame is drawn without it, and the next avatar is drawn right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/frame/avatar_frame.h"
#include "tests/core/frame/small_stack.h"
#include "tests/core/gl/shader_texts.h"
#include "tests/core/log_capture.h"
#include "utils/count_limits.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 48;

using test::Repeat;

// The flat body shader, with lines before its declarations and statements in its main, under a
// name of its own: the first text registered under a name is the one every package gets.
std::string BodyShader(const std::string& name, const std::string& lines, const std::string& statements) {
  return "#version 330\n#define SHADER_NAME " + name + "\n" + lines +
         "uniform sampler2D tex_base_color;\nin vec2 v_uv;\nout vec4 color;\n"
         "void main() { float x = v_uv.x; " + statements + " color = vec4(texture(tex_base_color, v_uv).rgb, x + 1.0); }\n";
}

class ShaderTextPackage : public LibraryGLTest, public AvatarBundles {
 protected:
  void TearDown() override {
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }

  // The avatar over the input, its controller's body shader the given one; the controller item.
  int MakeAvatarWith(const std::string& body_shader) {
    PackageEntries files = AvatarControllerPackage();
    files["complete_shader/frag_body.glsl"] = body_shader;
    const int controller = CreateItem(files);
    if (controller <= 0 || !Scene()) return 0;
    Scene()->enable_render_camera = true;
    const int body = CreateItem(AvatarBodyPackage());
    if (body <= 0 || Bind(Scene()->handle, body) != 1) return 0;
    return controller;
  }
  std::vector<uint8_t> Frame(int controller) { return RenderBundles(input_, kW, kH, {controller}, kFrameDefaultFlags, ++frame_id_); }
  void DestroyAvatar() {
    g_context.DestroyAllItems();
    Manager().Destroy();
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  int frame_id_ = 0;
};

TEST_F(ShaderTextPackage, APackagesShaderPastABoundIsRefusedWithOneLineAndTheNextAvatarDraws) {
  const std::string doubling = [] {
    std::string t = "#define A0 x\n";
    for (int i = 1; i < 22; ++i) t += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + "+A" + std::to_string(i - 1) + "\n";
    return t;
  }();
  const std::string continued = [] {
    std::string t = "#def\\\nine A0 x" + Repeat("+x", 7) + "\n";
    for (int i = 1; i < 5; ++i)
      t += "#def\\\nine A" + std::to_string(i) + " " + Repeat("A" + std::to_string(i - 1) + "+", 7) + "A" + std::to_string(i - 1) + "\n";
    return t;
  }();
  const std::string deep =
      "its expressions or statements nest more than " + std::to_string(kMaxShaderExpressionDepth) + " levels deep";
  struct Row {
    const char* name;
    std::string shader;
    std::string refusal;
  };
  const Row rows[] = {
      {"continued directives", BodyShader("continued", continued, "x = A4;"), deep},
      {"macros in #if", BodyShader("if_macros", doubling + "#if A21 > 0\n#endif\n", ""),
       "its macros expand to more than " + std::to_string(kMaxShaderTokens) + " tokens"},
      {"an else-if chain of 400 links", BodyShader("else_if", "", "if (x > 0.5) x = 0.0;" + Repeat(" else if (x > 0.25) x = 1.0;", 400)), deep},
      {"a global array of 10^9", BodyShader("big_array", "float big[1000000000];\n", "x = big[int(x)];"),
       "its arrays and structures hold more than " + std::to_string(kMaxShaderVariableComponents) + " components"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    OnStack(egl(), kRenderThreadStack, [&] {
      LogCapture log;
      const int controller = MakeAvatarWith(r.shader);
      ASSERT_GT(controller, 0);
      // Without its body's program the avatar is not drawn: the frame is the input.
      EXPECT_LE(MaxDifference(Frame(controller), input_), 2);
      EXPECT_EQ(log.Count("the shader text is refused: " + r.refusal), 1u) << log.text().substr(0, 600);
      DestroyAvatar();
    });
    const int controller = MakeAvatar();
    ASSERT_GT(controller, 0);
    Scene()->enable_render_camera = true;
    EXPECT_LE(MaxDifference(Frame(controller), WithAvatar(input_, kW, kH)), 2);
    DestroyAvatar();
  }
}

}  // namespace
}  // namespace kelo::test
