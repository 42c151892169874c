// The one view of each object that code of another realm sees (script/source_view.h), kept
// weakly: by the realm it was made for and the block it shows, the view's block. An entry goes
// when its view is freed (the engine tells: engine::SetProxyFreedHook), when its realm goes and
// when the realm that made what it shows goes; a view found is checked to show that block still
// before it is handed out, so a block freed and made again is never shown by another's view.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace kelo {

class ViewTable {
 public:
  // The view made in realm of the shown block, or null.
  void* Find(uint32_t realm, const void* shown) const {
    const auto found = views_.find(Key{realm, shown});
    return found == views_.end() ? nullptr : found->second;
  }
  void Put(uint32_t realm, const void* shown, void* view) {
    const Key key{realm, shown};
    if (void* old = Find(realm, shown)) keys_.erase(old);
    views_[key] = view;
    keys_[view] = key;
  }
  // The view goes.
  void Forget(const void* view) {
    const auto found = keys_.find(view);
    if (found == keys_.end()) return;
    views_.erase(found->second);
    keys_.erase(found);
  }
  // The views made in realm, or of the blocks shown that picks, go.
  void ForgetRealm(uint32_t realm) {
    ForgetIf([realm](uint32_t made_in, const void*) { return made_in == realm; });
  }
  void ForgetShown(const std::function<bool(const void* shown)>& picks) {
    ForgetIf([&picks](uint32_t, const void* shown) { return picks(shown); });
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

  template <class Picks>
  void ForgetIf(const Picks& picks) {
    for (auto it = views_.begin(); it != views_.end();) {
      if (picks(it->first.realm, it->first.shown)) {
        keys_.erase(it->second);
        it = views_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::unordered_map<Key, void*, KeyHash> views_;
  std::unordered_map<const void*, Key> keys_;
};

}  // namespace kelo
