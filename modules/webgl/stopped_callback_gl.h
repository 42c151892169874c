// What an item's callback changes of the frame's GL for the passes after it: the frame's targets
// it draws into in place (its video filters, a quad over the frame) and the state it leaves (a
// capability, the blending, the masks, the viewport, the bindings). The targets' pixels are kept
// before the callback's first draw into each, and the state before its first call that may change
// it, so that a stop in the callback puts them back as it found them, as it puts back the input it
// handed on, and the passes after it draw as though it had not been listed.
#pragma once

#include <cstdint>

namespace kelo::webgl {

// Around the outermost callback of an item in a frame (StoppedPartUndone).
void OpenCallbackGL();
// Stopped: every kept target gets its pixels back, and the state is put back. Either way nothing
// stays kept.
void CloseCallbackGL(bool stopped);

// Asked by the gate before a call of the code at work that may change state, and before a draw
// into the framebuffer: the state is kept on the first, a frame target not kept yet on a draw.
void KeepBeforeStateChange();
void KeepBeforeDraw(uint32_t framebuffer);

}  // namespace kelo::webgl
