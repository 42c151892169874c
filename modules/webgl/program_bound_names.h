// The names an item hands the driver with its programs. A name it binds to an attribute location
// the driver keeps with the program until the program is deleted, whether the program uses it or
// not; a name it looks up the driver reads whole. Each is bounded as GLSL bounds an identifier
// (kMaxGLSLNameBytes), a program holds at most kMaxProgramBoundNames bound names, and each new one
// is charged to the program's storage (its bytes and the driver's entry for it), given back with
// the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelo::webgl {

// A name no longer than GLSL allows: a script error naming `call` otherwise.
void NeedGLSLName(const char* name, const char* call);
// The name about to be bound to one of the program's attribute locations: bounded, and charged
// once to the program (a name it bound before costs nothing more); a script error naming `call`
// past a bound or the item's limit, nothing charged then.
void KeepBoundName(uint32_t program, const char* name, const char* call);
// The program's name is made again, or gone: none is bound to it.
void ForgetBoundNames(uint32_t program);

}  // namespace kelo::webgl
