// What the frame driver and the avatar controller build before the item script passes: the
// sorted pass keys, each occurrence with the item that gave it, and the frame object of the
// non-face passes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "modules/global/passes/render_pass_support.h"
#include "script/value_reader.h"

namespace kelo {

// One occurrence of a pass key: the key, and the index in the frame's active items of the item
// that gave it. A key two items give occurs twice, once with each.
struct PassKey {
  const std::string* key;
  int item;
};

// A frame's pass keys. Keys are added item by item and then sorted; the texts keep their storage
// from frame to frame, so keys that stay as they were cost no allocation. The keys an item's
// Preprocess gave are counted against its memory limit until the frame ends.
class PassKeys {
 public:
  PassKeys() = default;
  // The sorted occurrences point into the list's own texts.
  PassKeys(const PassKeys&) = delete;
  PassKeys& operator=(const PassKeys&) = delete;
  PassKeys(PassKeys&&) = default;
  PassKeys& operator=(PassKeys&&) = default;

  // Empties the list, keeping its storage.
  void Clear();
  // A slot for a key of the item at that index, to be written; valid until the next Add.
  std::string& Add(int item);
  // Keys added so far, and the keys added since `count` taken back.
  size_t added() const { return added_; }
  void TakeBackTo(size_t count);
  // The charge of the keys just added, held until the list is cleared or released.
  void Hold(HeldCopy charge);
  // The frame is over: the charges are given back, and the texts of slots this frame did not use
  // are freed. Empties the list.
  void Release();
  // Orders the occurrences: byte-wise by key, equal keys in the order of their items. The list
  // reads as empty until then.
  void Sort();

  std::vector<PassKey>::const_iterator begin() const { return sorted_.begin(); }
  std::vector<PassKey>::const_iterator end() const { return sorted_.end(); }
  size_t size() const { return sorted_.size(); }
  bool empty() const { return sorted_.empty(); }

 private:
  struct Given {
    std::string key;
    int item = 0;
  };
  std::vector<Given> given_;  // in the order added; only the first added_ are this frame's
  size_t added_ = 0;
  std::vector<PassKey> sorted_;
  std::vector<HeldCopy> held_;
};

// Item n gives the key "500_" + (n + 33), or the strings its "Preprocess" returns when called
// with updateObject (a result other than undefined replaces the default key). A failing
// "Preprocess" is logged and the item keeps its default key, and so does one that returns more
// than kMaxItemPassKeys keys or a key longer than kMaxPassKeyBytes (utils/count_limits.h).
void MakePassKeys(ActiveItems& items, const DukValue& updateObject, PassKeys& keys);

// A new object holding "frame_id", "w", "h", "face_count" and "focal_length".
DukValue MakeFrameObject(int frameId, int width, int height, int faceCount, float focalLength);

}  // namespace kelo
