// The image-filter snippets and uniform maps that items insert during a frame and the input
// image pass consumes (KeloContext::m_image_filter).
#pragma once

class GLTechnique;

// Empties the accumulated snippets and uniform maps and the renaming counter.
void ResetImageFilterShader();

namespace kelo {

// ResetImageFilterShader without its log line; the staged warp snippet stays.
void ClearImageFilterChain();

// The colour inserts' uniform maps: script values, then float lists.
void ApplyColorFilterUniforms(GLTechnique& t);
// The warp inserts' maps: float lists (without the CPU-warp maps, whose values are no
// uniforms), then script values.
void ApplyWarpFilterUniforms(GLTechnique& t);

}  // namespace kelo
