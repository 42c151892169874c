/*
 * Holds one process-wide set of keys behind a mutex and hands out copies, so a reader never sees a
 * half-written key.
 */
#include "common/package_keys.h"

#include <sodium.h>

#include <algorithm>

namespace CVeraRUD {

PackageKeys& PackageKeys::Instance() {
  // Never deleted, so the keys stay usable while other static objects are destroyed at exit.
  static auto& keys = *new PackageKeys();
  return keys;
}

PackageKeys::~PackageKeys() { sodium_memzero(keys_.data(), sizeof(keys_)); }

void PackageKeys::Set(const unsigned char* box, const unsigned char* root_public, const unsigned char* model) {
  const unsigned char* given[kCount] = {box, root_public, model};
  std::lock_guard<std::mutex> guard(mutex_);
  // Each call replaces all three keys: passing only `box` clears the other two.
  for (int i = 0; i < kCount; ++i) {
    set_[i] = given[i] != nullptr;
    if (given[i]) std::copy(given[i], given[i] + package::kKeySize, keys_[i].begin());
    else sodium_memzero(keys_[i].data(), keys_[i].size());
  }
}

bool PackageKeys::Get(Which which, Key& out) const {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!set_[which]) {
    sodium_memzero(out.data(), out.size());
    return false;
  }
  out = keys_[which];
  return true;
}

ScopedKey::~ScopedKey() { sodium_memzero(key.data(), key.size()); }

}  // namespace CVeraRUD
