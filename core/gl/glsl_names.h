// The words GLSL keeps for itself in the two versions the library's texts are of (1.20 on a
// compatibility context, 3.30 on a core one): its keywords and reserved words, and the names of
// its built-in functions.
#pragma once

#include <string_view>

namespace kelo {

// The version the library's shader texts are of on the current context.
int LibraryGlslVersion();

// A keyword, or a word reserved for one, of GLSL `version` (precision qualifiers counted, which
// the library's texts take on every context).
bool IsGlslKeyword(std::string_view word, int version);
// The name of a built-in function of GLSL `version`.
bool IsGlslBuiltinFunction(std::string_view name, int version);

}  // namespace kelo
