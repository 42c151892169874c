// Whom the library drew each texture for. The gate (core/gl/gl_call_gate.h) tells this table of
// every texture attached to a framebuffer and of every framebuffer bound for drawing into (or
// named by a clear or blit that writes it); the texture attached, and each texture attached to
// the framebuffer drawn into, is then stamped with whom the library works for, so a texture holds
// the stamp of the last drawing into it. What an item may read of the library's drawing is
// decided from the stamps (modules/webgl/drawn_for_items.h).
#pragma once

#include <cstdint>

namespace kelo::gl_drawn {

// An item (the CRawItem), null for the library's own work.
using Owner = const void*;

// Whom the library works for now: false when the code at work draws nothing (its draws are
// dropped), and nothing is stamped then. With none set, nothing is stamped.
using WorkingFor = bool (*)(Owner* owner);
void SetWorkingFor(WorkingFor working_for);

// The texture (0: none, or a renderbuffer) is attached at `attachment` of the framebuffer.
void Attached(uint32_t framebuffer, uint32_t attachment, uint32_t texture);
// The framebuffer is drawn into from now on: its textures are stamped.
void DrawingInto(uint32_t framebuffer);
// The names are deleted: what was kept of them goes.
void FramebuffersDeleted(int32_t n, const uint32_t* names);
void TexturesDeleted(int32_t n, const uint32_t* names);

// The last drawing into a texture: for whom, through which framebuffer.
struct Stamp {
  Owner owner = nullptr;
  uint32_t framebuffer = 0;
};
// Null for a texture no framebuffer drew into on this device.
const Stamp* StampOf(uint32_t texture);

}  // namespace kelo::gl_drawn
