// The frame's targets an item's callback draws into in place (its video filters, a quad over the
// frame): their pixels are kept before the callback's first draw into each, so that a stop in the
// callback puts them back as it found them, as it puts back the input it handed on.
#pragma once

#include <cstdint>

namespace kelo::webgl {

// Around the outermost callback of an item in a frame (StoppedPartUndone).
void OpenKeptPixels();
// Stopped: every kept target gets its pixels back. Either way nothing stays kept.
void CloseKeptPixels(bool stopped);

// Asked by the gate before a draw of the code at work into the framebuffer: a frame target not
// kept yet in the open callback is kept now.
void KeepBeforeDraw(uint32_t framebuffer);

}  // namespace kelo::webgl
