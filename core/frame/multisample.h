// Multisampled drawing of the avatar paths: the frame is redirected into "g_rtt_ms" and
// resolved back into the target that was current before.
#pragma once

// Binds "g_rtt_ms" at the working size with the requested sample count (lowered to the
// device maximum), clears it and, with copy_previous, draws the previous target's image in.
void RunMSAAPrepare(int width, int height, bool copy_previous, const float clear[4]);
// Colour-only resolve into the target recorded by the prepare, which is bound again.
void RunMSAABlit(int width, int height);
// The avatar paths' clear of the current target: colour (red, green, blue, alpha), depth 1 and
// stencil 0 under full write masks.
void FullClear(const float colour[4]);
