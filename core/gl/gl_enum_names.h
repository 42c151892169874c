// GL enum values by their GL names, for the lines that refuse or report a value: one table of every
// name the loader's header gives, generated with it at build time (cmake/GLEnumNames.cmake).
#pragma once

#include <cstdint>
#include <string>

namespace kelo {

// "GL_LINE_SMOOTH" for 0x0B20; a value with no name, or one below 0x100 (where GL's small values
// name many things: primitives, booleans, ZERO and ONE), in hex, "0x0001".
std::string GLName(uint32_t value);

}  // namespace kelo
