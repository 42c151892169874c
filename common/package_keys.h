// The keys that open and check package envelopes. They are host settings (vkSetPackageKeys);
// the library carries none of its own.
#pragma once

#include <array>
#include <mutex>

#include "common/package_format.h"

namespace CVeraRUD {

class PackageKeys {
 public:
  using Key = std::array<unsigned char, package::kKeySize>;
  enum Which { kBox, kRootPublic, kModel, kCount };

  static PackageKeys& Instance();

  // A null key is cleared.
  void Set(const unsigned char* box, const unsigned char* root_public, const unsigned char* model);
  // Copies the key into `out`; false (and `out` zeroed) when it is not set.
  bool Get(Which which, Key& out) const;

  PackageKeys(const PackageKeys&) = delete;
  PackageKeys& operator=(const PackageKeys&) = delete;

 private:
  PackageKeys() = default;
  ~PackageKeys();

  mutable std::mutex mutex_;
  std::array<Key, kCount> keys_{};
  std::array<bool, kCount> set_{};
};

// Zeroes a key copy when it goes out of scope.
struct ScopedKey {
  PackageKeys::Key key{};
  ~ScopedKey();
};

}  // namespace CVeraRUD
