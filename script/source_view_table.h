// What the library knows of the objects code of another realm sees (script/source_view.h): the one
// view of each object in each realm, by the realm it was made for and the block it shows. It holds
// neither a view nor what one shows, and the heap's memory tells it as each view is freed
// (ScriptMemory::KeepWeakly). An entry goes when its view is freed, when its realm goes and when the
// realm that made what it shows goes; a view found is checked to show that block still before it is
// handed out. Each entry counts with its view's block, so the realm the view was made for holds it
// against its limit, and gets it back as the view goes, whoever frees it: forgetting an entry is a
// fixed step.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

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
  // False, and nothing kept, when the entry's bytes would leave less than what a refusal needs below
  // the limit of the view's realm. A failed allocation leaves the table as it was: no entry names a
  // block it is not told of.
  bool Put(uint32_t realm, const void* shown, void* view) {
    const Key key{realm, shown};
    if (!memory_.CountWithBlock(view, kEntryBytes, kRefusalRoomBytes)) return false;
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
    return true;
  }

  // The views made in realm go.
  void ForgetRealm(uint32_t realm) {
    ForgetViewsIf([realm](uint32_t made_in, const void*) { return made_in == realm; });
  }
  // The views of the blocks shown that picks go.
  void ForgetShown(const std::function<bool(const void* shown)>& picks) {
    ForgetViewsIf([&picks](uint32_t, const void* shown) { return picks(shown); });
  }
  size_t size() const { return views_.size(); }

 private:
  struct Key {
    uint32_t realm;
    const void* shown;
    bool operator==(const Key& other) const { return realm == other.realm && shown == other.shown; }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const { return std::hash<const void*>()(key.shown) ^ (size_t{key.realm} << 1); }
  };

  // What an entry takes of the host's memory: a node in each map and its share of their buckets.
  static constexpr uint64_t kEntryBytes = 2 * (48 + 2 * sizeof(void*));
  // What a refused entry leaves below the limit: the script can catch the refusal and go on.
  static constexpr uint64_t kRefusalRoomBytes = uint64_t{1} << 20;

  // A view the library kept weakly is freed: its entry goes.
  void Forget(const void* block) {
    const auto view = keys_.find(block);
    if (view == keys_.end()) return;
    views_.erase(view->second);
    keys_.erase(view);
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

  ScriptMemory& memory_;
  std::unordered_map<Key, void*, KeyHash> views_;
  std::unordered_map<const void*, Key> keys_;
};

}  // namespace kelo
