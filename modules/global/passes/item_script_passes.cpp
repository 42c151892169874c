/*
 * Runs item script callbacks through one sweep that both passes share. The sweep publishes a face
 * to the items, asks PassItem which script a key occurrence reaches, and hands that script with a
 * realm copy of the face to the pass's own lambda. DoPass sweeps once; DoRender sweeps twice, so
 * the shadow calls of all faces come before the first main call. PassItem changes the current item
 * in g_context and the sweep does not restore it.
 */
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

// Called before the face's keys are walked, so a callback finds m_face_param already set to the
// face it runs for.
void SetGlobalFace(const DukValue& face, const ActiveItems& items) {
  kelo::GuardedScriptCall(LOG_MODULE_KELO_GLOBAL, nullptr, [&] { kelo::PublishToItems("m_face_param", face, items); });
}

template <typename PerKey>
void Sweep(std::vector<DukValue>& faceParams, const kelo::PassKeys& passKeys, ActiveItems& items, void* itemFaceMasks,
           PerKey&& perKey) {
  const auto* masks = static_cast<const uint32_t*>(itemFaceMasks);
  for (size_t i = 0; i < faceParams.size(); ++i) {
    const DukValue& face = faceParams[i];
    SetGlobalFace(face, items);
    // The index into faceParams is also the index the context is asked for, so both must list the
    // faces in the same order.
    const uint32_t identifier = masks ? static_cast<uint32_t>(g_context.GetFaceIdentifier(static_cast<int>(i))) : 0u;
    for (const kelo::PassKey& key : passKeys) {
      DukValue* script = kelo::PassItem(key, items, masks, identifier);
      if (!script) continue;
      // A failed callback is logged and the sweep goes on with the next key.
      kelo::GuardedScriptCall(LOG_MODULE_KELO_GLOBAL, items[size_t(key.item)].first,
                              [&] { perKey(*key.key, kelo::RealmCopyOf(face), *script); });
    }
  }
}

}  // namespace

DukValue* kelo::PassItem(const PassKey& key, ActiveItems& items, const uint32_t* masks, uint32_t faceIdentifier) {
  // The sign is tested before the cast, as -1 would turn into a huge index. An occurrence out of
  // range leaves the current item as it was.
  if (key.item < 0 || static_cast<size_t>(key.item) >= items.size()) return nullptr;
  const size_t index = static_cast<size_t>(key.item);
  g_context.switchCurrentItem(items[index].first);
  // masks needs one entry per active item, in the same order. A mask of 5 lets identifiers 1 and 4
  // through and skips 2; an identifier of 0 matches no mask. An item skipped here has already
  // become current.
  if (masks && (masks[index] & faceIdentifier) == 0) return nullptr;
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static DukValue& none = *new DukValue;  // an item without a script object has no properties
  DukValue* script = items[index].second;
  return script ? script : &none;
}

void DoPass(std::vector<DukValue>& faceParams, const kelo::PassKeys& passKeys, ActiveItems& activeItems,
            void* itemFaceMasks, const std::string& funcName) {
  KLOGD(LOG_MODULE_KELO_GLOBAL, "begin func name = OnUpdate");
  // Points into funcName, which outlives the sweep because the lambda runs only during it.
  const char* name = funcName.c_str();
  Sweep(faceParams, passKeys, activeItems, itemFaceMasks,
        [name](const std::string& key, const DukValue& face, DukValue& script) {
          ScriptPublishString(face, "pass", key);
          if (ScriptHasProperty(script, name)) script.CallMethod(name, face);
        });
}

void DoRender(std::vector<DukValue>& faceParams, const kelo::PassKeys& passKeys, ActiveItems& activeItems,
              void* itemFaceMasks, const std::string& funcName) {
  KLOGD(LOG_MODULE_KELO_GLOBAL, "begin DoRender func name = {}", funcName);
  const char* name = funcName.c_str();
  const bool isRender = funcName == "Render";

  Sweep(faceParams, passKeys, activeItems, itemFaceMasks,
        [name](const std::string& key, const DukValue& face, DukValue& script) {
          ScriptPublishString(face, "pass", key);
          if (!ScriptHasProperty(script, "Shadow")) return;
          ScriptPublishNumber(face, "ShadowPass", 1);
          if (ScriptHasProperty(script, name)) script.CallMethod(name, face);
        });

  Sweep(faceParams, passKeys, activeItems, itemFaceMasks,
        [name, isRender](const std::string& key, const DukValue& face, DukValue& script) {
          // The name is read only for a debug line that will be written.
          if (kelo::Log::Instance()->ShouldLog(1))
            KLOGD(LOG_MODULE_KELO_GLOBAL, "DoRender bundle name = {}", kelo::ScriptGetString(script, "name"));
          ScriptPublishString(face, "pass", key);
          // Sets back the 1 of the shadow sweep, so a function called in both sweeps can tell them
          // apart by ShadowPass.
          if (ScriptHasProperty(script, "Shadow")) ScriptPublishNumber(face, "ShadowPass", 0);
          if (!ScriptHasProperty(script, name)) return;
          KLOGD(LOG_MODULE_KELO_GLOBAL, "DoRender, try call func name = {}", name);
          ScriptPublishNumber(face, "hack_type", ScriptGetInt(script, "hack_type"));
          // Every face record has the member: 0 in the item's first Render, which marks it tracked.
          if (ScriptGetInt(script, "isTracked") != 0) {
            ScriptPublishNumber(face, "isTracked", 1);
          } else if (isRender) {
            // With two faces and one key, the first Render call gets 0 and marks the script, so
            // the second face already gets 1. The mark is set before the call and stays if the
            // callback throws. Other function names never set it.
            ScriptPublishNumber(face, "isTracked", 0);
            ScriptSetInt(script, "isTracked", 1);
          }
          if (ScriptHasProperty(script, "boards_bk"))
            ScriptPublishValue(face, "boards_bk", kelo::ScriptGetValue(script, "boards_bk"));
          script.CallMethod(name, face);
        });

  KLOGD(LOG_MODULE_KELO_GLOBAL, "end DoRender func name = {}", funcName);
}
