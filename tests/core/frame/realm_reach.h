// Everything an item's realm reaches, walked the way the engine's collector walks it: from the
// realm's thread (its built-ins, global object and stack) and from every value the library keeps
// for the realm's code (its item object, entity scripts, callbacks), through every property and
// accessor (symbols and hidden ones too), element and prototype, and every slot the engine keeps
// apart (what functions close over, bound targets and arguments, Proxy targets and handlers,
// threads). A view of another item's object is where a walk stops: it is the one thing of another
// realm an item may hold.
#pragma once

#include <string>
#include <vector>

namespace kelo::test {

struct RealmReach {
  // The path, from the realm, of each object, buffer or function it reaches that another realm
  // made and that is no view.
  std::vector<std::string> foreign;
  // What the realm holds, as data, in the order of the walk: each object's kind and flags, each
  // native's function, each script function's code, each property's key, attributes and value
  // (another object by its place in the walk, a view as a view). The data held under the global
  // names in `private_globals`, the item's own record of its calls, is left out of it.
  std::string digest;
};

// The walk over the realm of the item with that handle.
RealmReach WalkItemRealm(int item, const std::vector<std::string>& private_globals = {});

}  // namespace kelo::test
