// Vertex-texture-fetch probe, texture read-back through a draw, and GL error names.
#pragma once

#include <cstdint>
#include <string>

namespace kelo {

extern std::string& vsString;
extern std::string& fsString;

// 1 when a vertex shader can sample a half-float texture, -1 otherwise; probed once.
int32_t TestVTFHelper();
// Draws the texture at width x height and reads it back as RGBA, bottom row first.
void readTex(uint8_t* destination, int32_t width, int32_t height, int32_t texture);
std::string gluGetErrorString(int32_t code);

}  // namespace kelo
