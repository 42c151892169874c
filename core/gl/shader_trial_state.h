// What the host's draw with a program will have bound, read from the current context when the
// program is built (the draw's framebuffer, its blend, depth and stencil tests) and from what the
// builder names (the textures of its samplers, the formats of its vertex attributes): the trial
// draws with the same, so it builds the driver's work for that draw, and the host's driver finds
// that work in the shader cache the two share.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/gl/shader_trial_protocol.h"

namespace kelo::trial {

// A texture a builder will bind to a sampler of the program: its GL target and name.
struct BoundTexture {
  std::string_view sampler;
  uint32_t target = 0;
  uint32_t texture = 0;
};

// A vertex attribute the draw reads from a buffer, at the location of its place in the builder's
// list, and where in the buffer.
struct VertexAttribute {
  std::string_view name;
  int32_t components = 0;
  uint32_t type = 0;
  bool normalized = false;
  uintptr_t offset = 0;
};

struct DrawInputs {
  std::span<const BoundTexture> textures;
  std::span<const VertexAttribute> attributes;
};

struct DrawDescription {
  DrawState state;
  std::vector<TextureState> textures;
  std::vector<AttributeState> attributes;
};

// Only what the context can be asked without a GL error (which the library keeps for the host); a
// context older than GL 3.0 or GL ES 3.1 is described as the trial's own.
DrawDescription ReadDrawState(const DrawInputs& inputs);

}  // namespace kelo::trial
