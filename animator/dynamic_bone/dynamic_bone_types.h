// The tables of the dynamic bones: open-addressing hash maps and sets kept at a maximum load
// factor of kDynamicBoneLoadFactor; uid keys hash to themselves, names with the standard hash.
#pragma once

#include <cstdint>
#include <string>

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

namespace animator {

inline constexpr float kDynamicBoneLoadFactor = 0.5f;

using BoneFloatMap = tsl::robin_map<std::string, float>;
using BoneNameSet = tsl::robin_set<std::string>;
using UidSet = tsl::robin_set<uint32_t>;

template <typename Table>
Table MakeDynamicBoneTable() {
  Table table;
  table.max_load_factor(kDynamicBoneLoadFactor);
  return table;
}

}  // namespace animator
