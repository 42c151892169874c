// What the avatar frame's short-lived screen passes (bloom, depth of field) share: one draw of a
// cached screen-pass program into a context render target or the frame's target. The pass
// objects live one frame; the target record and the uniform maps they draw with live on, so a
// warm frame allocates nothing. GL thread only, under the context's mutex.
#pragma once

#include <cstdint>
#include <string>

#include "modules/avt_components/scene/post_processor.h"

class GLRenderTarget;

namespace Controller {

// True when the program under key is cached and built.
bool ScreenPassReady(const PostProcessor& passes, const std::string& key);
// Builds the program under key on its first use (a cached key keeps its program, built or not,
// and copies no source); whether it is ready to draw.
bool EnsureScreenPass(PostProcessor& passes, const std::string& key, const std::string& vertex,
                      const std::string& fragment);
// Draws the program under key over the whole framebuffer of that size, cleared first.
void DrawScreenPass(PostProcessor& passes, const std::string& key, uint32_t fbo, int width, int height,
                    const PostProcessor::Uniforms& uniforms);
void DrawScreenPass(PostProcessor& passes, const std::string& key, const GLRenderTarget& target,
                    const PostProcessor::Uniforms& uniforms);
// A GL texture name as a "tex_" uniform carries it; the blur and debug draws add half a unit so
// truncation gives the name back whatever the rounding.
inline float TextureValue(uint32_t name, float offset = 0.0f) { return static_cast<float>(name) + offset; }

}  // namespace Controller
