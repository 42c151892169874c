// The GL calls of a raster-state word.
#include <array>

#include "core/ecs/material.h"
#include "core/gl/gl_api.h"

namespace kelo {

namespace {

// Indexed by factor code. Decode turns codes 11-15 into 0, so eleven entries cover every index
// that arrives here.
constexpr std::array<GLenum, 11> kFactors = {
    GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
    GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
};
// The field is three bits wide, so the table has eight entries; codes 5-7 repeat add.
constexpr std::array<GLenum, 8> kEquations = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX, GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_ADD,
};
constexpr std::array<GLenum, 8> kDepthFuncs = {
    GL_LEQUAL, GL_GEQUAL, GL_LESS, GL_GREATER, GL_EQUAL, GL_NOTEQUAL, GL_ALWAYS, GL_NEVER,
};
constexpr std::array<GLenum, 4> kCullModes = {GL_BACK, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

}  // namespace

// GL state outlives a draw, so each switch is set both on and off; otherwise the previous
// material's setting would carry over. The word 0x10771102 culls back faces, blends with GL_ONE
// and GL_ONE_MINUS_SRC_ALPHA, and tests depth with GL_LEQUAL without writing it.
void Material::setRasterState() const {
  const RasterState s = RasterState::Decode(rasterState_);
  if (s.cullFace == 0) glDisable(GL_CULL_FACE);
  else glCullFace(kCullModes[s.cullFace]);
  glFrontFace(s.frontFaceClockwise ? GL_CW : GL_CCW);
  if (s.cullFace != 0) glEnable(GL_CULL_FACE);
  if (!s.blending) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendEquationSeparate(kEquations[s.colorEquation], kEquations[s.alphaEquation]);
    // GL takes source and destination for colour, then for alpha, while the word stores both
    // sources before both destinations.
    glBlendFuncSeparate(kFactors[s.srcColor], kFactors[s.dstColor], kFactors[s.srcAlpha], kFactors[s.dstAlpha]);
  }
  if (!s.depthTest) {
    // With the test disabled GL writes no depth either, so function and mask can stay as they are.
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(kDepthFuncs[s.depthFunc]);
    glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
  }
  const GLboolean colour = s.colorWrite ? GL_TRUE : GL_FALSE;
  glColorMask(colour, colour, colour, colour);
}

}  // namespace kelo
