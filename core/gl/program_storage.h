// What the GL layer asks before it builds a technique's program: the driver keeps what it compiles
// while the program lives, and a build in an item's call is charged to that item's GL storage
// (modules/webgl/webgl_storage.cpp defines it).
#pragma once

#include <cstdint>

namespace kelo {

// The item the library works for is charged `bytes` for a program `who` builds now: false, with
// one log line, when that is past its limit. True, nothing charged, outside an item's call.
bool ProgramBuildFits(const char* who, uint64_t bytes);

}  // namespace kelo
