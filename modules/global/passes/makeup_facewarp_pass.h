// The face stage of a frame: the items' makeup, image filters, background checks and feature warps
// for every tracked face, each face drawn from the raw input through the input image pass into
// one of the two face-chain targets, the last one into "g_rtt_context" (or the host's framebuffer
// in output format 3). A script error of a callback other than "GetParam" and
// "FilterEntireImage" ends the pass and reaches the caller.
#pragma once

#include <utility>
#include <vector>

#include "modules/global/passes/render_pass_support.h"

// alreadyDone: every item callback but "FilterEntireImage" is skipped.
void RenderMakeupAndFacewarp(int width, int height, const ActiveItems& activeItems, int outFormat,
                             const std::vector<DukValue>& faceParams, bool alreadyDone);
