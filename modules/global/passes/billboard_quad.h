// The drawing stage shared by both billboard passes: four corners and texture coordinates become
// one six-vertex upload, the board's blending and depth settings are applied, and the quad is
// drawn with the board's own technique (from its "shader") or the shared default one.
#pragma once

#include <array>
#include <cstdint>

#include "duktape.h"

namespace kelo::billboard {

using VertexBlock = std::array<float, 30>;

// Positions Q1, Q0, Q3, Q1, Q3, Q2 (floats 0-17), then their uvs (18-29), where
// Qi = ((xi + ax) * fx, (yi + ay) * fy, zi + az).
VertexBlock BuildVertexBlock(const float corners[12], const float uv[8], const float anchor[3], float fx, float fy);

// BGRA output for the global "m_is_bgra" values 1 and 4.
bool BillboardBgra(duk_context* ctx);

// Draws the block with the board object at index board into the current target; view and pm are
// column-major 4x4 matrices.
void DrawBillboard(duk_context* ctx, duk_idx_t board, const VertexBlock& block, uint32_t texture,
                   const float view[16], const float pm[16]);

// An array-like argument's first n numbers; false (logged with what) when it holds fewer.
bool ReadNumbers(duk_context* ctx, duk_idx_t index, duk_uarridx_t n, float* out, const char* what);

}  // namespace kelo::billboard
