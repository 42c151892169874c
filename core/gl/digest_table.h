// A small table of what the library found out about an input, under its own cryptographic digest
// of that input (so no input can pass for another one found out about), for the process's life:
// the oldest entry goes first once it is full. Thread-safe.
#pragma once

#include <sodium.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

namespace kelo {

using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

template <typename Value, size_t kEntries>
class DigestTable {
 public:
  std::optional<Value> Find(const Digest& digest) {
    const std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
      if (e.used && e.digest == digest) return e.value;
    return std::nullopt;
  }

  // In place of what was kept under digest, or of the oldest entry.
  void Keep(const Digest& digest, const Value& value) {
    const std::lock_guard lock(mutex_);
    auto same =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.used && e.digest == digest; });
    Entry& e = same != entries_.end() ? *same : entries_[next_];
    if (same == entries_.end()) next_ = (next_ + 1) % entries_.size();
    e = {true, digest, value};
  }

  void Forget() {
    const std::lock_guard lock(mutex_);
    entries_.fill(Entry{});
    next_ = 0;
  }

 private:
  struct Entry {
    bool used = false;
    Digest digest{};
    Value value{};
  };
  std::mutex mutex_;
  std::array<Entry, kEntries> entries_{};
  size_t next_ = 0;
};

}  // namespace kelo
