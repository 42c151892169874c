// A same-size copy of one target into another as a framebuffer blit, where the blit gives the
// pixels a full-target copy draw would and costs no shaded pass.
#pragma once

class GLRenderTarget;

namespace kelo {

// Copies from's colour into to, which must be the bound draw framebuffer, when both have one
// size, the viewport covers to, and nothing a blit skips (scissor, stencil, write masks,
// multisampling) applies; false, with nothing done, otherwise.
bool BlitInPlaceOfCopyDraw(const GLRenderTarget& from, const GLRenderTarget& to);

}  // namespace kelo
