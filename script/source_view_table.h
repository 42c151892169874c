// What the library knows of the objects code of another realm sees (script/source_view.h), keyed
// by the block a view shows and kept weakly on both sides: it holds neither a view nor what one
// shows, and the heap's memory tells it as each block it names is freed (ScriptMemory::KeepWeakly).
// - The one view of each object in each realm: by the realm it was made for and the block it
//   shows. An entry goes when its view is freed, when its realm goes and when the realm that made
//   what it shows goes; a view found is checked to show that block still before it is handed out.
// - The methods each realm read from each object: a function read through a view of an object (a
//   read or a descriptor's value), by the realm that read it and the blocks of the object and the
//   function, so that a call of that function with any view of that object as `this` runs on the
//   object, whichever view of it the reader's expression held. A mark goes when either block is
//   freed or the realm goes.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "script/script_memory.h"

namespace kelo {

class ViewTable {
 public:
  explicit ViewTable(ScriptMemory& memory) : memory_(memory) {
    memory_.SetWeakFreed([](void* table, void* block) { static_cast<ViewTable*>(table)->Forget(block); }, this);
  }
  ~ViewTable() { memory_.SetWeakFreed(nullptr, nullptr); }
  ViewTable(const ViewTable&) = delete;
  ViewTable& operator=(const ViewTable&) = delete;

  // The view made in realm of the shown block, or null.
  void* Find(uint32_t realm, const void* shown) const {
    const auto found = views_.find(Key{realm, shown});
    return found == views_.end() ? nullptr : found->second;
  }
  // A failed allocation leaves the table as it was: no entry names a block it is not told of.
  void Put(uint32_t realm, const void* shown, void* view) {
    const Key key{realm, shown};
    memory_.KeepWeakly(view);
    keys_[view] = key;
    try {
      const auto [entry, made] = views_.try_emplace(key, view);
      if (!made && entry->second != view) {
        keys_.erase(entry->second);
        entry->second = view;
      }
    } catch (...) {
      keys_.erase(view);
      throw;
    }
  }

  // Realm read the function from the object (two live blocks).
  void Mark(uint32_t realm, void* object, void* function) {
    const Method method{realm, object, function};
    memory_.KeepWeakly(object);
    memory_.KeepWeakly(function);
    if (!marks_[object].insert(method).second) return;
    try {
      marks_[function].insert(method);
    } catch (...) {
      Unmark(object, method);
      throw;
    }
  }
  bool Marked(uint32_t realm, const void* object, const void* function) const {
    const auto found = marks_.find(object);
    return found != marks_.end() && found->second.count(Method{realm, object, function}) > 0;
  }

  // The views made in realm, and what it read, go.
  void ForgetRealm(uint32_t realm) {
    ForgetViewsIf([realm](uint32_t made_in, const void*) { return made_in == realm; });
    ForgetMethodsIf([realm](const Method& method) { return method.realm == realm; });
  }
  // The views of the blocks shown that picks, and the methods read from them or that they are, go.
  void ForgetShown(const std::function<bool(const void* shown)>& picks) {
    ForgetViewsIf([&picks](uint32_t, const void* shown) { return picks(shown); });
    ForgetMethodsIf([&picks](const Method& method) { return picks(method.object) || picks(method.function); });
  }
  size_t size() const { return views_.size(); }
  // Blocks with a method mark.
  size_t marked() const { return marks_.size(); }

 private:
  struct Key {
    uint32_t realm;
    const void* shown;
    bool operator==(const Key& other) const { return realm == other.realm && shown == other.shown; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const { return std::hash<const void*>()(key.shown) ^ (size_t{key.realm} << 1); }
  };
  struct Method {
    uint32_t realm;
    const void* object;
    const void* function;
    bool operator==(const Method& other) const {
      return realm == other.realm && object == other.object && function == other.function;
    }
  };
  struct MethodHash {
    size_t operator()(const Method& m) const {
      return std::hash<const void*>()(m.object) ^ (std::hash<const void*>()(m.function) << 1) ^ size_t{m.realm};
    }
  };
  using Methods = std::unordered_set<Method, MethodHash>;

  // A block the library kept weakly is freed: the view it is, and every mark it is part of, go.
  void Forget(const void* block) {
    if (const auto view = keys_.find(block); view != keys_.end()) {
      views_.erase(view->second);
      keys_.erase(view);
    }
    const auto marked = marks_.find(block);
    if (marked == marks_.end()) return;
    for (const Method& method : marked->second) {
      const void* other = method.object == block ? method.function : method.object;
      if (other != block) Unmark(other, method);
    }
    marks_.erase(marked);
  }
  // The mark leaves the block's set, and the block the table once it has none.
  void Unmark(const void* block, const Method& method) {
    const auto found = marks_.find(block);
    if (found == marks_.end()) return;
    found->second.erase(method);
    if (found->second.empty()) marks_.erase(found);
  }

  template <class Picks>
  void ForgetViewsIf(const Picks& picks) {
    for (auto it = views_.begin(); it != views_.end();) {
      if (picks(it->first.realm, it->first.shown)) {
        keys_.erase(it->second);
        it = views_.erase(it);
      } else {
        ++it;
      }
    }
  }
  template <class Picks>
  void ForgetMethodsIf(const Picks& picks) {
    for (auto block = marks_.begin(); block != marks_.end();) {
      std::erase_if(block->second, picks);
      block = block->second.empty() ? marks_.erase(block) : std::next(block);
    }
  }

  ScriptMemory& memory_;
  std::unordered_map<Key, void*, KeyHash> views_;
  std::unordered_map<const void*, Key> keys_;
  // Each block's marks, under the object's block and the function's.
  std::unordered_map<const void*, Methods> marks_;
};

}  // namespace kelo
