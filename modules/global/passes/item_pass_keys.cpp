#include "modules/global/passes/item_pass_keys.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "script/dukglue/detail_errors.h"
#include "script/item_script.h"
#include "script/own_properties.h"
#include "script/pinned_names.h"
#include "script/realm_copy.h"
#include "script/script_realm.h"
#include "script/value_reader.h"
#include "utils/count_limits.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "modules/global/passes/stopped_part.h"
#include "utils/log.h"

namespace kelo {

namespace {

// The item's keys from the strings of the array its "Preprocess" returned, written into the
// list's kept slots rather than a fresh vector. What is not an array, or an empty one, gives no
// key; an element that is not a string, too many keys or a key too long fail the item's keys.
void AddReturnedKeys(const DukValue& result, int item, PassKeys& keys) {
  if (!result.is_object()) return;
  duk_context* ctx = result.context();
  result.push(ctx);
  if (!duk_is_array(ctx, -1)) {
    duk_pop(ctx);
    return;
  }
  dukglue::detail::safe_run(ctx, 1, 0, [&keys, item](duk_context* cc, duk_idx_t array) -> duk_ret_t {
    const duk_uarridx_t length = ReadLength(cc, array, kMaxItemPassKeys, "Preprocess's pass keys");
    ForEachElement(cc, array, length, [&](duk_uarridx_t) {
      if (!duk_is_string(cc, -1))
        dukglue::detail::raise_error(cc, dukglue::detail::kErrType,
                                     "Preprocess returned a pass key that is %s, not a string",
                                     dukglue::detail::engine_type_name(duk_get_type(cc, -1)));
      const size_t bytes = TextView(cc, -1).size();
      if (bytes > kMaxPassKeyBytes)
        dukglue::detail::raise_error(cc, DUK_ERR_RANGE_ERROR,
                                     "Preprocess returned a pass key of %lu bytes, above the limit of %lu",
                                     static_cast<unsigned long>(bytes), static_cast<unsigned long>(kMaxPassKeyBytes));
      ReadText(cc, -1, keys.Add(item));
    });
    keys.Hold(HeldCopy::TakeCharged());
    return 0;
  });
}

}  // namespace

void PassKeys::Clear() {
  added_ = 0;
  sorted_.clear();
  held_.clear();
}

std::string& PassKeys::Add(int item) {
  if (added_ == given_.size()) given_.emplace_back();
  Given& slot = given_[added_++];
  slot.item = item;
  return slot.key;
}

void PassKeys::TakeBackTo(size_t count) { added_ = std::min(added_, count); }

void PassKeys::Hold(HeldCopy charge) {
  if (charge.bytes()) held_.push_back(std::move(charge));
}

void PassKeys::Release() {
  given_.resize(added_);
  Clear();
}

void PassKeys::Sort() {
  sorted_.clear();
  for (size_t n = 0; n < added_; ++n) sorted_.push_back({&given_[n].key, given_[n].item});
  std::sort(sorted_.begin(), sorted_.end(), [](const PassKey& a, const PassKey& b) {
    const int order = a.key->compare(*b.key);
    return order != 0 ? order < 0 : a.item < b.item;
  });
}

void MakePassKeys(ActiveItems& items, const DukValue& updateObject, PassKeys& keys) {
  keys.Clear();
  for (size_t n = 0; n < items.size(); ++n) {
    const int item = static_cast<int>(n);
    g_context.switchCurrentItem(items[n].first);
    const DukValue* script = items[n].second;
    const size_t first = keys.added();
    bool own = false;
    if (script && ScriptHasProperty(*script, "Preprocess")) {
      const StoppedPartUndone undone(items[n].first);
      try {
        DukValue result = script->CallMethod("Preprocess", RealmCopyOf(updateObject));
        own = !result.is_undefined();
        if (own) AddReturnedKeys(result, item, keys);
      } catch (const std::exception& e) {
        LogScriptError(LOG_MODULE_KELO_GLOBAL, items[n].first, e);
        keys.TakeBackTo(first);
        own = false;
      }
    }
    if (!own) {
      // Written into the slot, whose storage is kept from the last frame.
      std::string& key = keys.Add(item);
      key.assign("500_");
      char digits[24];
      key.append(digits, std::to_chars(digits, digits + sizeof digits, n + 33).ptr);
    }
  }
  keys.Sort();
}

DukValue MakeFrameObject(int frameId, int width, int height, int faceCount, float focalLength) {
  duk_context* ctx = g_context.m_jscontext.get();
  // The library's own: each item gets a copy of it.
  LibraryRealmScope library(ctx);
  duk_push_object(ctx);
  // The keys are pinned: last frame's object, which held them, is gone by now. They are its own,
  // whatever a script put on Object.prototype.
  auto put = [ctx](const char* key) {
    PinPropertyName(ctx, key);
    PublishOwn(ctx, -2, key);
  };
  duk_push_int(ctx, frameId);
  put("frame_id");
  duk_push_int(ctx, width);
  put("w");
  duk_push_int(ctx, height);
  put("h");
  duk_push_int(ctx, faceCount);
  put("face_count");
  duk_push_number(ctx, focalLength);
  put("focal_length");
  return DukValue::take_from_stack(ctx, -1);
}

}  // namespace kelo
