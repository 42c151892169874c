#include "modules/ecs_jsbinding/item_bindings.h"

#include <utility>
#include <vector>

#include "core/raw_item.h"

namespace kelo {
namespace {

struct Pair {
  std::weak_ptr<CRawItem> target;
  std::weak_ptr<CRawItem> source;
};

// Only used under the global mutex, like every binding call. A pair of which an item is gone
// matches nothing and is dropped at the next change.
std::vector<Pair>& Pairs() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static std::vector<Pair>& pairs = *new std::vector<Pair>;
  return pairs;
}

bool Is(const std::weak_ptr<CRawItem>& held, const CRawItem* item) {
  return !held.expired() && held.lock().get() == item;
}

void DropGone() {
  std::erase_if(Pairs(), [](const Pair& p) { return p.target.expired() || p.source.expired(); });
}

}  // namespace

void NoteBound(const std::shared_ptr<CRawItem>& target, const std::shared_ptr<CRawItem>& source) {
  DropGone();
  if (!target || !source || BoundWith(target.get(), source.get())) return;
  Pairs().push_back({target, source});
}

void NoteUnbound(const CRawItem* target, const CRawItem* source) {
  std::erase_if(Pairs(), [&](const Pair& p) { return Is(p.target, target) && (!source || Is(p.source, source)); });
  DropGone();
}

bool BoundWith(const CRawItem* a, const CRawItem* b) {
  for (const Pair& p : Pairs())
    if ((Is(p.target, a) && Is(p.source, b)) || (Is(p.target, b) && Is(p.source, a))) return true;
  return false;
}

}  // namespace kelo
