// One case per uniform kind: a setter, a fragment expression reading the uniform, and the
// colour that expression must give. Shared by the tests of every context.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/gl/gl_technique.h"
#include "support/gl_test.h"
#include "tests/core/gl/technique_support.h"

namespace kelo::test {

struct UniformCase {
  const char* name;
  std::function<void(GLTechniqueBase&)> set;
  const char* expression;  // a vec4
  Rgba expected;
};

inline std::vector<UniformCase> UniformCases() {
  return {
      {"float", [](GLTechniqueBase& t) { t.SetFloat("u", 0.4f); }, "vec4(u, 0.0, 0.0, 1.0)", {102, 0, 0, 255}},
      {"vec2", [](GLTechniqueBase& t) { t.SetFloat2("u", {0.2f, 0.4f}); }, "vec4(u, 0.0, 1.0)", {51, 102, 0, 255}},
      {"vec3", [](GLTechniqueBase& t) { t.SetFloat3("u", {0.2f, 0.4f, 0.6f}); }, "vec4(u, 1.0)", {51, 102, 153, 255}},
      {"vec4", [](GLTechniqueBase& t) { t.SetFloat4("u", {0.2f, 0.4f, 0.6f, 0.8f}); }, "u", {51, 102, 153, 204}},
      {"float array", [](GLTechniqueBase& t) { t.SetFloatArray("u", std::vector<float>{0.2f, 0.4f, 0.6f}); },
       "vec4(u[0], u[1], u[2], 1.0)", {51, 102, 153, 255}},
      {"vec2 array", [](GLTechniqueBase& t) { t.SetFloat2Array("u", {0.2f, 0.4f, 0.6f, 0.8f}); },
       "vec4(u[0], u[1])", {51, 102, 153, 204}},
      {"vec3 array", [](GLTechniqueBase& t) { t.SetFloat3Array("u", {0.9f, 0.9f, 0.9f, 0.2f, 0.4f, 0.6f}); },
       "vec4(u[1], 1.0)", {51, 102, 153, 255}},
      {"vec4 array", [](GLTechniqueBase& t) { t.SetFloat4Array("u", {0.9f, 0.9f, 0.9f, 0.9f, 0.2f, 0.4f, 0.6f, 0.8f}); },
       "u[1]", {51, 102, 153, 204}},
      {"vec4 array from a pointer",
       [](GLTechniqueBase& t) {
         const float v[] = {0.2f, 0.4f, 0.6f, 0.8f};
         t.SetFloatArray("u", v, 4);
       },
       "u[0]", {51, 102, 153, 204}},
      {"mat4",
       [](GLTechniqueBase& t) {
         std::vector<float> m(16, 0.f);
         m[4] = 0.2f, m[5] = 0.4f, m[6] = 0.6f, m[7] = 0.8f;  // column 1
         t.SetMatrix("u", m);
       },
       "u * vec4(0.0, 1.0, 0.0, 0.0)", {51, 102, 153, 204}},
      {"map of values",
       [](GLTechniqueBase& t) { t.SetUniformMapV2({{"arrfloat3_u", {0.2f, 0.4f, 0.6f}}, {"u", {0.5f}}}); },
       "vec4(arrfloat3_u[0], u)", {51, 102, 153, 128}},
  };
}

// Bodies of a full-screen technique whose fragment colour is `expression`.
inline void SetQuadBodies(GLTechniqueBase& t, const std::string& expression, bool gl3) {
  if (gl3) {
    t.SetVertexShader("//opengles 3.0\nvoid main(){ gl_Position = vec4(P_quad*2.0-1.0, 0.0, 1.0); }");
    t.SetFragmentShader("//opengles 3.0\nout vec4 fragColor;\nvoid main(){ fragColor = " + expression + "; }");
  } else {
    t.SetVertexShader("void main(){ gl_Position = vec4(P_quad*2.0-1.0, 0.0, 1.0); }");
    t.SetFragmentShader("void main(){ gl_FragColor = " + expression + "; }");
  }
}

// Every uniform kind drawn into a small target; its colour shows the value reached the shader,
// as a plain uniform or as a member of a std140 block.
inline void CheckUniformCases(bool gl3, bool expectBlocks) {
  TestFramebuffer fb(4, 4);
  ASSERT_TRUE(fb.complete());
  for (const UniformCase& c : UniformCases()) {
    SCOPED_TRACE(c.name);
    fb.Bind();
    ClearColor(0.f, 0.f, 0.f, 0.f);
    GLTechniqueBase t;
    SetQuadBodies(t, c.expression, gl3);
    c.set(t);
    ASSERT_TRUE(t.DrawScreenQuad(false));
    EXPECT_TRUE(ColorNear(ReadPixel(2, 2), c.expected));
    for (const auto& [name, u] : t.uniforms) EXPECT_EQ(u.inBlock, expectBlocks) << name;
    // Values persist: a second draw without setting them gives the same colour.
    ClearColor(0.f, 0.f, 0.f, 0.f);
    ASSERT_TRUE(t.DrawScreenQuad(false));
    EXPECT_TRUE(ColorNear(ReadPixel(2, 2), c.expected));
  }
}

}  // namespace kelo::test
