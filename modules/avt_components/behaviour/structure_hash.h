// The 64-bit hash by which skeletons are matched across the avatar system (bone memories, layers,
// mesh objects, the retargeter's target). It must give the same value on every platform and in
// every build, so it is computed here rather than by a standard-library hash.
#pragma once

#include <cstdint>
#include <string_view>

namespace Controller {

// CityHash64 of the 1.0 series over the bytes, in the variant skeleton hashes were first made
// with: for 4 to 8 bytes the first word shifted left by 3 stays 32 bits wide before the length
// is added, and for 33 to 64 bytes the second half's z also adds the word at byte 24.
uint64_t StructureHashCode(std::string_view text);

}  // namespace Controller
