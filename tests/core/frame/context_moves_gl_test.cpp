// A host that moves to another GL context, of the same kind or another (a 3.3 compatibility
// context, a 3.3 core one), as the README says: vkOnDeviceLost with the old context current (or
// vkOnDeviceLostSafe once it is gone, or vkOnDeviceLost then vkDestroyLibData), the new context,
// vkSetup and its items made again. Every frame on each context is what a fresh start there gives
// (no item, an inverting item, an item's own triangle through gl), and no call makes a GL error or
// logs one. Each case is a process of its own (ctest runs one test a process), so its first
// context is the first the library sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/gl_api.h"
#include "support/egl_context.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 48;

// A magenta triangle over the lower left half of the frame, drawn with the item's own program
// and buffers by index: on a core context the vertex array the item's gl calls have holds the
// index buffer's binding, which a context of another kind does not have.
constexpr char kTriangle[] = R"JS(({
  stage: function (type, text) {
    var s = gl.createShader(type);
    gl.shaderSource(s, '#version 330 core\n' + text);
    gl.compileShader(s);
    gl.attachShader(this.program, s);
  },
  make: function () {
    this.program = gl.createProgram();
    this.stage(gl.VERTEX_SHADER, 'in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }');
    this.stage(gl.FRAGMENT_SHADER, 'out vec4 colour;\nvoid main() { colour = vec4(1.0, 0.0, 1.0, 1.0); }');
    gl.bindAttribLocation(this.program, 0, 'p');
    gl.linkProgram(this.program);
    this.corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, this.corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1]), gl.STATIC_DRAW);
    this.order = gl.createBuffer();
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, this.order);
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2]), gl.STATIC_DRAW);
  },
  RenderNonFace: function () {
    if (!this.program) this.make();
    gl.useProgram(this.program);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.corners);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, this.order);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0);
  }
}))JS";

// The triangle over the input: magenta on the side of the diagonal that holds GL's lower left
// corner, which is the buffer's first row's first pixel (the frame's buffers hold GL's rows in
// order), the input elsewhere; pixels the diagonal crosses are left out.
std::vector<uint8_t> WithTriangle(std::vector<uint8_t> px, std::vector<bool>& edge) {
  edge.assign(size_t(kW) * kH, false);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The pixel's centre in GL's -1..1.
      const float gx = (float(x) + 0.5f) / kW * 2.f - 1.f, gy = (float(y) + 0.5f) / kH * 2.f - 1.f;
      const size_t at = size_t(y) * kW + size_t(x);
      const float d = gx + gy;  // below the diagonal where negative
      if (d > -0.08f && d < 0.08f) edge[at] = true;
      if (d >= 0.f) continue;
      px[at * 4] = 255, px[at * 4 + 1] = 0, px[at * 4 + 2] = 255, px[at * 4 + 3] = 255;
    }
  return px;
}

int WorstOffEdge(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::vector<bool>& edge) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (!edge[i / 4]) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

enum class Move { kDeviceLost, kDeviceLostSafe, kDeviceLostThenDestroyLibData };

struct Moves {
  std::vector<GLVariant> contexts;
  Move move;
};

const char* MoveName(Move m) {
  switch (m) {
    case Move::kDeviceLost: return "DeviceLost";
    case Move::kDeviceLostSafe: return "DeviceLostSafe";
    case Move::kDeviceLostThenDestroyLibData: return "DeviceLostThenDestroyLibData";
  }
  return "";
}

// Every order of three contexts of the two kinds (a second and third of one kind among them), by
// each way of moving.
std::vector<Moves> EveryOrder() {
  std::vector<Moves> out;
  for (Move move : {Move::kDeviceLost, Move::kDeviceLostSafe, Move::kDeviceLostThenDestroyLibData})
    for (int bits = 0; bits < 8; ++bits) {
      std::vector<GLVariant> contexts;
      for (int i = 2; i >= 0; --i) contexts.push_back((bits >> i) & 1 ? GLVariant::Core33 : GLVariant::Compat33);
      out.push_back({contexts, move});
    }
  return out;
}

std::string OrderName(const ::testing::TestParamInfo<Moves>& info) {
  std::string name;
  for (GLVariant v : info.param.contexts) name += std::string(v == GLVariant::Core33 ? "Core" : "Compat") + "_";
  return name + MoveName(info.param.move);
}

class ContextMoves : public ::testing::TestWithParam<Moves> {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};

  // The host's set-up on the context now current and its items made; every frame of them is a
  // fresh start's.
  void FramesAreAFreshStarts(GLVariant variant) {
    SCOPED_TRACE(VariantName(variant));
    LogCapture log;
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
    const int invert = CreateItem({{"script.js", InvertingScript()}});
    const int triangle = CreateItem({{"script.js", kTriangle}});
    ASSERT_GT(invert, 0);
    ASSERT_GT(triangle, 0);
    const std::vector<uint8_t> input = Gradient(kW, kH);
    std::vector<bool> edge;
    const std::vector<uint8_t> inverted_triangle = WithTriangle(Inverted(input), edge);
    for (int frame = 1; frame <= 2; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      int drawn = 0;
      EXPECT_EQ(MaxDifference(RenderRgba(input, kW, kH, {}, 0x1F0, frame, &drawn), input), 0) << "no item";
      EXPECT_NE(drawn, 0);
      EXPECT_LE(MaxDifference(RenderRgba(input, kW, kH, {invert}, 0x1F0, frame, &drawn), Inverted(input)), 1)
          << "the inverting item";
      EXPECT_NE(drawn, 0);
      EXPECT_LE(WorstOffEdge(RenderRgba(input, kW, kH, {invert, triangle}, 0x1F0, frame, &drawn), inverted_triangle,
                             edge),
                1)
          << "the inverting item, then the triangle";
      EXPECT_NE(drawn, 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.Count("glGetError"), 0u) << log.text();
    EXPECT_EQ(log.Count("glerror"), 0u) << log.text();
  }
};

TEST_P(ContextMoves, EachContextDrawsAsAFreshStartOnItDoes) {
  const Moves& moves = GetParam();
  std::vector<EglContext> contexts(moves.contexts.size());
  for (size_t i = 0; i < moves.contexts.size(); ++i) {
    if (i > 0) {
      // The old context current, or already gone.
      if (moves.move == Move::kDeviceLostSafe) {
        contexts[i - 1].Destroy();
        vkOnDeviceLostSafe();
      } else {
        vkOnDeviceLost();
        contexts[i - 1].Destroy();
      }
    }
    ASSERT_TRUE(contexts[i].Create(moves.contexts[i])) << contexts[i].error();
    if (i > 0 && moves.move == Move::kDeviceLostThenDestroyLibData) vkDestroyLibData();
    FramesAreAFreshStarts(moves.contexts[i]);
    if (::testing::Test::HasFatalFailure()) return;
  }
  vkOnDeviceLost();
}

INSTANTIATE_TEST_SUITE_P(Orders, ContextMoves, ::testing::ValuesIn(EveryOrder()), OrderName);

}  // namespace
}  // namespace kelo::test
