// The GL names scripts made through the script GL objects ("gl" and "ngl"), by kind, for the
// device they were made on, each with the item it belongs to and the storage it holds. An item
// reaches its own names; another item's are none of its business, and a name no item made is the
// library's (or the host's). What an item made goes with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/webgl/item_gl_ledger.h"

namespace kelo::webgl {

enum class ScriptGLKind : uint8_t { kBuffer, kFramebuffer, kProgram, kRenderbuffer, kShader, kTexture, kCount };

// Whose a name is, seen from the item the library works for now.
enum class Reach : uint8_t {
  kOwn,           // it made the name, or it is the library's realm
  kLibrary,       // no item made it: the library's or the host's, if GL has it
  kOther,         // another item made it
  kOthersDrawing,  // of what a script names (webgl_reach.h): a library texture holding another item's drawing
};
// owner: the item the calling script acts for (CurrentOwner()).
Reach ReachOf(ScriptGLKind kind, uint32_t name, GLOwner owner = CurrentOwner());

// Before the current item makes one more object: a script error naming `call` past the limit.
void NeedRoomForName(const char* call);
// Records a name a script object just made, for the current item. `deletable`: gl.delete* may
// delete it (false for a buffer of ngl's named table, which keeps it). `forgotten`, when given, is
// told when the name is forgotten, deleted with its item among them: a module's own list of what
// it made drops it then.
using NameForgotten = void (*)(uint32_t name);
void NoteScriptName(ScriptGLKind kind, uint32_t name, bool deletable = true, NameForgotten forgotten = nullptr);
// Made by a script object on the current device, by any item.
bool IsScriptName(ScriptGLKind kind, uint32_t name);
// Forgets a name of the current item gl.delete* may delete, with its storage; false, and nothing
// forgotten, for any other name.
bool ForgetDeletableScriptName(ScriptGLKind kind, uint32_t name);
// Forgets a name deleted from under its table entry, whoever made it (nothing for another name).
void ForgetScriptName(ScriptGLKind kind, uint32_t name);

// The storage of parts of an object of the current item (a texture's face and level, `slot`; 0 for
// the other kinds) becomes `bytes`: a script error naming `call` past the limit, nothing changed
// then. Nothing for a name that is not the current item's.
struct StoragePart {
  uint32_t slot = 0;
  uint64_t bytes = 0;
};
void SetStorage(ScriptGLKind kind, uint32_t name, const StoragePart* parts, size_t count, const char* call);
inline void SetStorage(ScriptGLKind kind, uint32_t name, StoragePart part, const char* call) {
  SetStorage(kind, name, &part, 1, call);
}
// The storage of that part now.
uint64_t StorageOf(ScriptGLKind kind, uint32_t name, uint32_t slot);

// Deletes what the item made and still holds (GL deletions skipped during a safe release or with
// no GL loaded), and forgets it; every item's when owner is null.
void ReleaseNamesOf(GLOwner owner);
void ReleaseAllNames();

}  // namespace kelo::webgl
