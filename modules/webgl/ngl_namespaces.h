// The named resources items make through ngl (render targets, techniques, vertex and index
// buffers): shared by name between the items that ask for them, charged to each of them, and gone
// when the last of them goes. A name an item did not make first (the library's own targets,
// techniques and buffers) is only handed out: nothing is recorded for it.
#pragma once

#include <cstdint>
#include <string>

#include "modules/webgl/item_gl_ledger.h"

namespace kelo::webgl {

enum class SharedKind : uint8_t { kTarget, kTechnique, kVertexBuffer, kIndexBuffer, kCount };

// The current item made the resource under `name` just now, with `bytes` of storage (`buffer`:
// the GL name of a vertex or index buffer). The caller checked the room first (NeedRoom).
void NoteMadeShare(SharedKind kind, const std::string& name, uint64_t bytes, uint32_t buffer = 0);
// The current item asks for a resource that is there already: when items made it, the current
// item shares it from now on and is charged for it (a script error naming `call` past its limit).
void NoteAskedShare(SharedKind kind, const std::string& name, const char* call);
// Items made it (and it is still there).
bool MadeByItems(SharedKind kind, const std::string& name);
// The owner made it or asked for it.
bool SharesByName(SharedKind kind, const std::string& name, GLOwner owner);
// The storage of a shared resource becomes `bytes` for every item that shares it; the current
// item's room is checked first (a script error naming `call`, nothing changed).
void ResizeShare(SharedKind kind, const std::string& name, uint64_t bytes, const char* call);
// The bytes a shared resource holds now.
uint64_t ShareBytes(SharedKind kind, const std::string& name);
// Whether a GL buffer is a vertex or index buffer items made by name, and the current item shares it.
enum class NamedBuffer : uint8_t { kNone, kShared, kOthers };
NamedBuffer NamedBufferOf(uint32_t buffer, GLOwner owner);

// The item goes: it shares nothing any more, and what no item shares then leaves its table (the
// buffers deleted, the targets' GL objects freed). Every share at once when owner is null.
void ReleaseSharesOf(GLOwner owner);
void ReleaseAllShares();

}  // namespace kelo::webgl
