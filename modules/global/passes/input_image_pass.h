// The input image pass: draws the frame's input texture into the bound framebuffer through the
// caller's shader_main, the image-filter snippets the items inserted since the last pass, the
// output orientation and colour order, and the face-shape warp; then empties the filter state.
#pragma once

#include <string>

#include "script/duk_value.h"

// last > 0: the output draw (oriented, colour order applied); mode 1: compose the background
// segmentation of the current target first and draw from it. Returns the draw's success.
int RenderInputImage(const std::string& shader, const DukValue& uniforms, const DukValue& face, float width, float height,
                     float thinning, int last, int mode);

namespace kelo {

// The frame's own input draw when no item drew the input: each pixel read unchanged.
inline constexpr char kPlainInputShader[] =
    "vec4 shader_main(sampler2D tex,vec2 st){/*!g_input_rendered*/return texture2D(tex,st);}";

// Whether the pass with kPlainInputShader would leave nothing behind but the pixels it draws: no
// inserted filter or pending mask for it to take up, no background segmentation, green screen or
// skin-mask warp run after it.
bool InputImageLeavesOnlyPixels();
// What that pass leaves besides its pixels, for a frame that does not draw them: the scripts'
// "m_input_rendered" set.
void MarkInputImageRendered();

// The text whose digest names the pass's technique for the current filter state.
void BuildInputImageTechniqueKey(std::string& key, const std::string& shader, bool external, bool bgra, bool last,
                                 bool vwarp);

}  // namespace kelo
