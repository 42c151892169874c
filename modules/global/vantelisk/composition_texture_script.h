// Composition textures: off-screen RGBA textures with a framebuffer of their own, into which
// item scripts and avatar instances draw full-target shader passes one after another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/duk_value.h"

class GLTexture;

namespace kelo {

// A lazy "Composition_"+name texture and a framebuffer with it as colour attachment 0; the
// caller's framebuffer binding is kept. Sizes outside 1..GL_MAX_TEXTURE_SIZE give no texture
// and framebuffer 0 (logged).
void InitCompositionTextureReal(const std::string& name, int width, int height, std::shared_ptr<GLTexture>& texture,
                                uint32_t& fbo);
// Deletes a framebuffer made above; any other name is left alone.
bool DeleteCompositionFramebuffer(uint32_t fbo);
// Hands a framebuffer made above to the context's pending deletions, so that a script can no
// longer name it; under a safe release, when its context is gone, it is only forgotten.
void QueueCompositionFramebufferDelete(uint32_t fbo);

int InitCompositionTexture(DukValue::jscontext ctx);
int RenderCompositionTexture(DukValue::jscontext ctx);
int ReleaseCompositionTexture(DukValue::jscontext ctx);

}  // namespace kelo
