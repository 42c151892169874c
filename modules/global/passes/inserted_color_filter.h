// The inserted colour filter: one texture drawn over the bound framebuffer through a caller's
// shader_main(sampler2D tex, vec2 st) followed by every colour filter the items inserted into
// the image-filter chain, in insertion order; the chain is emptied afterwards.
#pragma once

#include <map>
#include <string>
#include <vector>

// width and height are not used. Returns the draw's result: 1 when it drew without a GL error.
int RenderInsertedColorFilter(float width, float height, const std::string& shaderMain,
                              std::map<std::string, std::vector<float>> uniforms, int texture);

namespace kelo {

// The text whose SHA-1 names the technique for the current chain and this snippet.
void BuildInsertedColorFilterKey(std::string& key, const std::string& shaderMain);

}  // namespace kelo
