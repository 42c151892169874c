// The techniques the library builds from a script's texts, found again only for the same texts:
// each is kept under the library's own digest of what it was built from, and a digest a script
// names is a hint, taken only when the technique under it was built from the same input.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/gl/gl_script_technique.h"

namespace kelo {

using TechniqueTable = std::map<std::string, std::shared_ptr<GLTechnique>>;

// The entry of table built from `input` under `prefix`, or table's end when there is none: `key`
// is left as the key it is (or is to be) under, prefix + hint when the hint served, else prefix +
// the library's digest of input, which `digest` then holds (empty when the hint served).
TechniqueTable::iterator FindTechniqueBuiltFrom(TechniqueTable& table, std::string& key, std::string_view prefix,
                                                std::string_view input, std::string_view hint, std::string& digest);
// The entry's technique was just made from input.
void NoteTechniqueBuiltFrom(const TechniqueTable::iterator& entry, std::string_view input);

}  // namespace kelo
