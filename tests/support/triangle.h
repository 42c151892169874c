// Draws one triangle with a given GLSL version, through raw GL; checks the harness itself.
#pragma once

#include <string>

namespace kelo::test {

struct TriangleShaders {
  std::string vertex;
  std::string fragment;
};

TriangleShaders TriangleShadersFor(int glsl_version, bool core);

// Draws a triangle covering the lower-left half of the viewport in solid red.
// Returns an empty string on success, or the compile or link log.
std::string DrawRedTriangle(const TriangleShaders& shaders, bool use_vertex_array);

}  // namespace kelo::test
