// A draw the frame holds back until something needs the pixels it would leave: the first call of
// the GL layer or of the gl object that draws, clears, copies or reads pixels pays it, in the
// frame's own order, before doing its own work.
#pragma once

namespace kelo {

using OwedDraw = void (*)();

// From now on the next drawing call pays `pay` (null: nothing is owed any more).
void OweDraw(OwedDraw pay);

// Runs what is owed, once; nothing when nothing is.
void PayOwedDraw();

}  // namespace kelo
