// What an item made of GL through its scripts goes with the item: the names it made, and its
// namespace of named objects; what the library keeps for it is no longer its.
#pragma once

namespace kelo::webgl {

void ReleaseItemGL(const void* item);
// A GL release: every item's and the library realm's, at once.
void ReleaseEveryItemGL();

}  // namespace kelo::webgl
