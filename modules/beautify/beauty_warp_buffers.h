// Named GL buffers of the feature warps, kept in the context's tables by name.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kelo::beautywarp {

// The buffer of name in table (GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER target), made on first
// use and given new storage when bytes outgrow it (several users share one name at different
// sizes), then filled from offset 0 with data.
uint32_t FillNamedBuffer(std::unordered_map<std::string, uint32_t>& table, const char* name, uint32_t target,
                         const void* data, size_t bytes, uint32_t usage);

}  // namespace kelo::beautywarp
