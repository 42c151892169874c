// The two geometries of the input image pass: the screen quad, and the 65 x 65 vertex grid on
// which an item's warp snippet runs per vertex after an optional CPU face warp moved the grid's
// texture coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

class GLTechnique;

namespace kelo::warp_grid {

constexpr int kSide = 65;
constexpr int kPoints = kSide * kSide;             // 4225
constexpr int kTriangles = 64 * 64 * 2;            // 8192
constexpr int kIndices = kTriangles * 3;           // 24576
constexpr uint32_t kBlockBytes = kPoints * 8;      // 33800: one block of 2-D float points

extern const char kQuadVertexShader[];
// The same text as a string made once, for calls that take one.
const std::string& QuadVertexShaderText();

// Point i * 65 + j is (i / 64, j / 64); filled once.
const std::vector<glm::vec2>& StaticSt();

// Edge weight of grid vertex (i, j): 0 on the border, 0.5 on the next ring, 1 inside.
float EdgeWeight(int i, int j);

// Creates "g_vwarp_vbo" and "g_vwarp_ebo" when absent; returns the index buffer's name.
uint32_t MakeVWarpBOS(const std::vector<glm::vec2>& points, const std::vector<uint16_t>& indices);
// Replaces the texture-coordinate block of "g_vwarp_vbo"; false when the buffer is absent.
bool UploadWarpSt(const std::vector<glm::vec2>& points);

// "g_screen_quad_vbo": the unit square (0,0) (1,0) (1,1) (0,1), made on first use.
uint32_t ScreenQuadBuffer();
// Declares the quad's inputs on t and draws "g_screen_quad_vbo" as a fan of four.
bool DrawScreenQuad(GLTechnique& t);
// The same draw not counted as a pass of its own: a further part of a pass already counted.
bool DrawScreenQuadPart(GLTechnique& t);

// Runs the CPU face warp (when a warp map asks for it) on a copy of the grid, uploads it and
// draws the grid through t. vertexShader receives the grid's vertex shader text.
bool DrawWarpGrid(GLTechnique& t, float width, float height, std::string& vertexShader);

// The grid's vertex shader for the accumulated warp snippet.
void BuildGridVertexShader(std::string& out);

// The CPU face warp on grid for the accumulated warp maps; false when no programme ran.
bool RunCpuWarp(std::vector<glm::vec2>& grid, float width, float height);

}  // namespace kelo::warp_grid
