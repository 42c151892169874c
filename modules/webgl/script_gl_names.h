// The GL names scripts made through the script GL objects ("gl" and "ngl"), by kind, for the
// device they were made on. A name a script hands back to be deleted or written must be one of
// them: a plain number never reaches the library's own objects or the host's.
#pragma once

#include <cstdint>

namespace kelo::webgl {

enum class ScriptGLKind : uint8_t { kBuffer, kFramebuffer, kProgram, kRenderbuffer, kShader, kTexture, kCount };

// Records a name a script object just made. `deletable`: gl.delete* may delete it (false for a
// buffer of ngl's named table, which keeps it).
void NoteScriptName(ScriptGLKind kind, uint32_t name, bool deletable = true);
// Made by a script object on the current device.
bool IsScriptName(ScriptGLKind kind, uint32_t name);
// Forgets a name gl.delete* may delete; false, and nothing forgotten, for any other name.
bool ForgetDeletableScriptName(ScriptGLKind kind, uint32_t name);

}  // namespace kelo::webgl
