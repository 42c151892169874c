// Draws the AI library's AR face mesh of one face over the frame: textured through an item's
// shader_main(vec4 C) snippet (with fill strips over the mesh's open seams), shaded grey from its
// normals, lit onto a depth-buffered copy of the current target, or into a named target. The mesh
// topology and texture coordinates live in "gl_ar_vbo" / "gl_ar_ebo"; positions and normals are
// written per call. Lists shorter than the mesh, and matrices that are not 16 floats, are refused.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script/duk_value.h"

using ARUniformMaps = std::vector<std::map<std::string, std::vector<float>>>;

// isBgra 1 or 4: the texel's red and blue are exchanged after shader_main. keepGLState 0: the
// renderer sets depth, blending and culling itself and afterwards turns culling and depth off.
void RealRenderAR(unsigned int texture, std::string shaderMain, DukValue uniforms, int isBgra,
                  const std::vector<float>& vertices, const std::vector<float>& normals,
                  const std::vector<float>& view, const std::vector<float>& proj, int fillThirdStrip,
                  int keepGLState, bool v2Layout);

// Draws over a copy of the current render target in "g_rtt_context_dl" and copies the result back
// into the framebuffer that was bound (or the host's, while the frame goes straight to it).
void RealRenderARWithLight(std::string vertexShader, std::string fragmentShader, DukValue uniforms, int isBgra,
                           const std::vector<float>& vertices, const std::vector<float>& normals,
                           const std::vector<float>& view, const std::vector<float>& proj, int keepGLState,
                           bool v2Layout);

// Draws into the named target (created or resized to width x height and cleared first), which stays
// bound. False when nothing was drawn.
bool ImageRealRenderAR(unsigned int texture, std::string shaderMain, const ARUniformMaps& uniformMaps, int isBgra,
                       const std::vector<float>& vertices, const std::vector<float>& normals,
                       const std::vector<float>& view, const std::vector<float>& proj, int fillThirdStrip,
                       int keepGLState, std::string targetName, int width, int height, bool v2Layout,
                       bool clearTransparent);

namespace kelo::ar_overlay {

// The technique-table key of a draw: format, mirror bit, normals, layout, a script's vertex text by
// its hash, then the shader text. A technique is found under it only when it was built from the
// same input; another is kept under the library's digest of that input.
void BuildTechniqueKey(std::string& key, int isBgra, bool hasNormals, bool v2Layout, std::string_view vertex,
                       std::string_view shader);

}  // namespace kelo::ar_overlay
