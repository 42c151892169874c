#include "modules/global/passes/item_script_passes.h"

#include <cstdint>

#include "core/api/api_guard.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "script/realm_copy.h"
#include "utils/log.h"

using kelo::ScriptGetInt;
using kelo::ScriptHasProperty;
using kelo::ScriptPublishNumber;
using kelo::ScriptPublishString;
using kelo::ScriptPublishValue;
using kelo::ScriptSetInt;

namespace {

// One sweep's view of a face: the library's object (each item gets its own copy) and, when masks
// are given, its identifier.
struct Face {
  const DukValue& object;
  uint32_t identifier;
};

// Makes the key's item current and applies the mask test; the item's script object, or null
// when the key is skipped. A key the map does not know is skipped rather than sent to item 0.
DukValue* SelectItem(const std::string& key, const Face& face, std::map<std::string, int>& passKeyToItem,
                     ActiveItems& items, const uint32_t* masks, size_t& index) {
  auto it = passKeyToItem.find(key);
  if (it == passKeyToItem.end() || it->second < 0 || static_cast<size_t>(it->second) >= items.size())
    return nullptr;
  index = static_cast<size_t>(it->second);
  g_context.switchCurrentItem(items[index].first);
  if (masks && (masks[index] & face.identifier) == 0) return nullptr;
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static DukValue& none = *new DukValue;  // an item without a script object has no properties
  DukValue* script = items[index].second;
  return script ? script : &none;
}

void SetGlobalFace(const DukValue& face, const ActiveItems& items) {
  kelo::GuardedScriptCall(LOG_MODULE_KELO_GLOBAL, nullptr, [&] { kelo::PublishToItems("m_face_param", face, items); });
}

template <typename PerKey>
void Sweep(std::vector<DukValue>& faceParams, const std::vector<std::string>& passKeys,
           std::map<std::string, int>& passKeyToItem, ActiveItems& items, void* itemFaceMasks, PerKey&& perKey) {
  const auto* masks = static_cast<const uint32_t*>(itemFaceMasks);
  for (size_t i = 0; i < faceParams.size(); ++i) {
    SetGlobalFace(faceParams[i], items);
    Face face{faceParams[i], masks ? static_cast<uint32_t>(g_context.GetFaceIdentifier(static_cast<int>(i))) : 0u};
    for (const std::string& key : passKeys) {
      size_t index = 0;
      DukValue* script = SelectItem(key, face, passKeyToItem, items, masks, index);
      if (!script) continue;
      // A failed callback is logged and the sweep goes on with the next key.
      kelo::GuardedScriptCall(LOG_MODULE_KELO_GLOBAL, items[index].first,
                              [&] { perKey(key, kelo::RealmCopyOf(face.object), *script); });
    }
  }
}

}  // namespace

void DoPass(std::vector<DukValue>& faceParams, const std::vector<std::string>& passKeys,
            std::map<std::string, int>& passKeyToItem, ActiveItems& activeItems, void* itemFaceMasks,
            const std::string& funcName) {
  KLOGD(LOG_MODULE_KELO_GLOBAL, "begin func name = OnUpdate");
  const char* name = funcName.c_str();
  Sweep(faceParams, passKeys, passKeyToItem, activeItems, itemFaceMasks,
        [name](const std::string& key, const DukValue& face, DukValue& script) {
          ScriptPublishString(face, "pass", key);
          if (ScriptHasProperty(script, name)) script.CallMethod(name, face);
        });
}

void DoRender(std::vector<DukValue>& faceParams, const std::vector<std::string>& passKeys,
              std::map<std::string, int>& passKeyToItem, ActiveItems& activeItems, void* itemFaceMasks,
              const std::string& funcName) {
  KLOGD(LOG_MODULE_KELO_GLOBAL, "begin DoRender func name = {}", funcName);
  const char* name = funcName.c_str();
  const bool isRender = funcName == "Render";

  Sweep(faceParams, passKeys, passKeyToItem, activeItems, itemFaceMasks,
        [name](const std::string& key, const DukValue& face, DukValue& script) {
          ScriptPublishString(face, "pass", key);
          if (!ScriptHasProperty(script, "Shadow")) return;
          ScriptPublishNumber(face, "ShadowPass", 1);
          if (ScriptHasProperty(script, name)) script.CallMethod(name, face);
        });

  Sweep(faceParams, passKeys, passKeyToItem, activeItems, itemFaceMasks,
        [name, isRender](const std::string& key, const DukValue& face, DukValue& script) {
          // The name is read only for a debug line that will be written.
          if (kelo::Log::Instance()->ShouldLog(1))
            KLOGD(LOG_MODULE_KELO_GLOBAL, "DoRender bundle name = {}", kelo::ScriptGetString(script, "name"));
          ScriptPublishString(face, "pass", key);
          if (ScriptHasProperty(script, "Shadow")) ScriptPublishNumber(face, "ShadowPass", 0);
          if (!ScriptHasProperty(script, name)) return;
          KLOGD(LOG_MODULE_KELO_GLOBAL, "DoRender, try call func name = {}", name);
          ScriptPublishNumber(face, "hack_type", ScriptGetInt(script, "hack_type"));
          // Every face record has the member: 0 in the item's first Render, which marks it tracked.
          if (ScriptGetInt(script, "isTracked") != 0) {
            ScriptPublishNumber(face, "isTracked", 1);
          } else if (isRender) {
            ScriptPublishNumber(face, "isTracked", 0);
            ScriptSetInt(script, "isTracked", 1);
          }
          if (ScriptHasProperty(script, "boards_bk"))
            ScriptPublishValue(face, "boards_bk", kelo::ScriptGetValue(script, "boards_bk"));
          script.CallMethod(name, face);
        });

  KLOGD(LOG_MODULE_KELO_GLOBAL, "end DoRender func name = {}", funcName);
}
