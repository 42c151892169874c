// Bone maps: JSON objects of one member per bone, {"name": {"index": i, "parentname": "..."}},
// the index an integer or a string that begins with a decimal integer. The index list of a map
// holds at position i the name of the bone whose index is i.
#pragma once

#include <string>
#include <vector>

namespace animator {

// The index list of a bone map, as long as the map has members. A bone without a usable index
// (missing, not an integer, an entry that is not an object) is skipped and its position stays
// empty; an index outside the list is logged and gives the empty list; so does text that is not
// a JSON object.
std::vector<std::string> makeIndexNameMap(const char* text);
// Whether every bone of the map with a usable index stands at that position of `names`.
bool checkIndexNameMap(const char* text, std::vector<std::string> names);

}  // namespace animator
