/*
 * Links texture stamps to the owner of the running item code, through a callback that
 * StampDrawingWithWorker registers, and tells whether a texture holds another owner's drawing.
 */
#include "modules/webgl/drawn_for_items.h"

#include "core/gl/context_seam.h"
#include "core/gl/gl_drawn_for.h"

namespace kelo::webgl {
namespace {

bool DrawingFor(gl_drawn::Owner* owner) {
  // Code under a refusal names no owner, and the output stays unset.
  if (RunningItemCode().refusal) return false;
  *owner = CurrentOwner();
  return true;
}

}  // namespace

void StampDrawingWithWorker() { gl_drawn::SetWorkingFor(&DrawingFor); }

bool HoldsAnothersDrawing(uint32_t texture, GLOwner owner) {
  if (!owner) return false;
  const gl_drawn::Stamp* stamp = gl_drawn::StampOf(texture);
  // Unstamped or ownerless textures, and those the frame hands out, do not count as another's.
  return stamp && stamp->owner && stamp->owner != owner && !FrameHandsTexture(texture, stamp->framebuffer);
}

}  // namespace kelo::webgl
