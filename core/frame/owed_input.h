// The frame's own input draw held back for the avatar scene. When nothing but the scene draws
// after the default input pass and the scene is expected to cover the frame target, the pass
// clears the target and owes it the input instead of drawing it. The scene settles the debt before
// it draws: forgiven when it leaves nothing of the target showing, drawn first otherwise. Until
// then the first call of the GL layer or of the gl object that draws, clears, copies or reads
// pixels pays it (core/gl/gl_owed_draw.h), the state it was called with kept; what is still owed
// when the frame's passes are done is drawn then.
#pragma once

class GLRenderTarget;

namespace kelo {

struct ItemFrame;

// Owes the input to the frame target, bound now with its viewport.
void OweInputDraw(const ItemFrame& frame);
bool InputDrawOwed();
// Before a scene draws into `target`: forgiven when it `hides` what the target holds and the
// target and viewport are the owed ones; else the input is drawn into the frame target now, and
// the bound framebuffer, render target and viewport stay. Nothing when nothing is owed.
void SettleInputDraw(const GLRenderTarget* target, bool hides);
// Draws what is still owed.
inline void PayInputDraw() { SettleInputDraw(nullptr, false); }
// Forgets the debt: the frame is over.
void DropInputDraw();

}  // namespace kelo
