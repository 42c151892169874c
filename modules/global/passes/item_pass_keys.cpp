#include "modules/global/passes/item_pass_keys.h"

#include <algorithm>
#include <exception>
#include <map>

#include "script/item_script.h"
#include "script/own_properties.h"
#include "script/pinned_names.h"
#include "script/realm_copy.h"
#include "script/script_realm.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "utils/log.h"

namespace kelo {

void MakePassKeys(ActiveItems& items, const DukValue& updateObject, std::vector<std::string>& keys,
                  std::map<std::string, int>& keyToItem) {
  keys.clear();
  // Entries are marked and reused rather than cleared, so an unchanged set of keys costs no
  // allocation from frame to frame; whatever is still marked at the end is gone.
  for (auto& entry : keyToItem) entry.second = -1;
  for (size_t n = 0; n < items.size(); ++n) {
    g_context.switchCurrentItem(items[n].first);
    const size_t first = keys.size();
    keys.push_back("500_" + std::to_string(n + 33));
    const DukValue* script = items[n].second;
    if (script && ScriptHasProperty(*script, "Preprocess")) {
      try {
        DukValue result = script->CallMethod("Preprocess", RealmCopyOf(updateObject));
        if (!result.is_undefined()) {
          std::vector<std::string> own = result.asVector<std::string>();
          keys.resize(first);
          keys.insert(keys.end(), own.begin(), own.end());
        }
      } catch (const std::exception& e) {
        LogScriptError(LOG_MODULE_KELO_GLOBAL, items[n].first, e);
      }
    }
    for (size_t k = first; k < keys.size(); ++k) keyToItem[keys[k]] = static_cast<int>(n);
  }
  std::erase_if(keyToItem, [](const auto& entry) { return entry.second < 0; });
  std::sort(keys.begin(), keys.end());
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
