// Which items are bound with which: a target and each source bound to it (vkBindItems), from the
// bind until that source, or every source, is unbound, or either item goes. A bound pair reaches
// each other's entities.
#pragma once

#include <memory>

class CRawItem;

namespace kelo {

void NoteBound(const std::shared_ptr<CRawItem>& target, const std::shared_ptr<CRawItem>& source);
// A null source: every source of the target.
void NoteUnbound(const CRawItem* target, const CRawItem* source);
bool BoundWith(const CRawItem* a, const CRawItem* b);

}  // namespace kelo
