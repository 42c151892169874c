// A same-size copy of one target into another as a framebuffer blit, where the blit gives the
// pixels a full-target copy draw would and costs no shaded pass.
#pragma once

#include <cstdint>

class GLRenderTarget;

namespace kelo {

// Copies from's colour into to, which must be the bound draw framebuffer, when both have one
// size, the viewport covers to, and nothing a blit skips (scissor, stencil, write masks,
// multisampling) applies; false, with nothing done, otherwise.
bool BlitInPlaceOfCopyDraw(const GLRenderTarget& from, const GLRenderTarget& to);

// The same for an 8-bit RGBA texture of width x height that belongs to no target, read through
// readFbo (made on first use, kept by the caller); to must be 8-bit RGBA as well, so the blit
// converts nothing.
bool BlitTextureInPlaceOfCopyDraw(uint32_t texture, int width, int height, const GLRenderTarget& to,
                                  uint32_t& readFbo);

}  // namespace kelo
