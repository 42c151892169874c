// The sizes the current GL context can hold. Every texture and render-target creation asks
// before any GL call: a side GL cannot hold is refused here rather than handed to the driver
// (some drivers abort on them instead of reporting an error).
#pragma once

#include <climits>

namespace kelo {

// GL_MAX_TEXTURE_SIZE of the current context; 0 when GL does not tell.
int MaxTextureSize();

// True when both sides are from 1 to GL_MAX_TEXTURE_SIZE >> level; otherwise a log line naming
// `who` and false.
bool TextureSizeFits(const char* who, int width, int height, int level = 0);
// The same for a render target, whose buffers also obey GL_MAX_RENDERBUFFER_SIZE; `cap`, when
// given, bounds the sides further.
bool RenderTargetSizeFits(const char* who, int width, int height, int cap = INT_MAX);
// The same, the line naming `what` in place of "size".
bool RenderTargetSizeFits(const char* who, const char* what, int width, int height, int cap);

}  // namespace kelo
