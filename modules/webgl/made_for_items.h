// The GL objects the library makes and keeps for items: the textures it loads or makes for an
// item's script (package images, composition targets, lite items' images, the host's textures for
// an item) and the library buffers that hold an item's data. The library keeps their life; the
// items they are made for use them as they use the library's own (bind, sample, read), every other
// item is refused as for another item's name, and each counts as one GL object and its storage
// against the items it is made for while they hold it. A texture made in a call of an item's
// script is charged to that item from the moment it takes its storage, made for it or not. The GL
// layer's side is core/gl/made_for_items.h.
#pragma once

#include <cstdint>

#include "modules/webgl/script_gl_names.h"

class GLTexture;

namespace kelo::webgl {

// The texture is made for owner as well, holding its storage for it (`bytes` for one that knows
// none, a GL name it wraps): a script error naming `call` past owner's limits, nothing changed
// then. Nothing for the library's own realm.
void TextureMadeFor(GLTexture& texture, GLOwner owner, uint64_t bytes, const char* call);
// The texture counts against owner as above, but is made for no item: who reaches its name does not
// change (an item's preloaded pictures, which the library's passes hand on).
void TextureHeldBy(GLTexture& texture, GLOwner owner, const char* call);
// Whose a GL name no script made is: kLibrary, unless an object made for items has it and owner is
// none of them (kOther).
Reach MadeForReach(ScriptGLKind kind, uint32_t name, GLOwner owner);
// The item goes: what was made for it is no longer its, and what it held for it is given back.
void ForgetMadeFor(GLOwner owner);
// Every holding was forgotten with the device (ForgetAllHoldings): what objects made for items
// hold is charged to them again.
void ChargeMadeForAgain();

}  // namespace kelo::webgl
