// "StoryBoard": a script reaches the script object of the item whose scene made an entity.
#include <memory>
#include <string>

#include "core/kelo_context.h"
#include "script/realm_copy.h"
#include "script/script_realm.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "utils/log.h"

namespace {

struct StoryBoardCall {
  const char* name;    // the function, as the refusal names it
  const char* method;  // what it calls on the owner's script object
};

constexpr StoryBoardCall kGetVariableValue{"StoryBoard.GetVariableValue", "GetVariable"};
constexpr StoryBoardCall kSetCollisionState{"StoryBoard.SetCollisionState", "SetCollisionState"};

// Calls the method on the script of the item that owns the entity in argument 0, with argument 1,
// and pushes its result: 1. Undefined for every missing link, the method among them: it is read
// as data (no getter or proxy trap of the owner runs for the caller). The owner runs as the
// current item, answering the caller: it draws nothing. Between two items the argument and the
// result cross as data, each copied into the realm that receives it, so neither item gets an
// object of the other's. A value that cannot cross is refused: the text why goes into `refusal`
// and nothing is pushed (0). A script error of the method comes back as DukErrorException, which
// the function binding raises in the calling script.
int CallOnEntityItem(DukValue::jscontext& ctx, const StoryBoardCall& call, std::string& refusal) {
  const auto entity = static_cast<uint32_t>(kelo::script_args::Integer(ctx, 0, 0));
  DukValue value = ctx.Param(1);
  const int handle = g_context.GetHandleByEntity(kelo::Entity(entity));
  if (handle < 0 || static_cast<size_t>(handle) >= g_context.m_items.size()) return 0;
  const std::shared_ptr<CRawItem> item = g_context.m_items[static_cast<size_t>(handle)];
  if (!item) return 0;
  auto it = g_context.m_item_scripts.find(item.get());
  if (it == g_context.m_item_scripts.end() || !it->second) return 0;
  // Held for the call: the item may be destroyed from inside it.
  const std::shared_ptr<DukValue> script = it->second;
  if (script->type() != DukValue::OBJECT) return 0;
  script->push();
  const bool has = kelo::PushDataProperty(ctx, -1, call.method);
  duk_pop_2(ctx);
  if (!has) return 0;
  duk_context* caller = kelo::RealmContext(ctx);
  duk_context* owner = g_context.ItemScriptContext(item.get());
  if (owner == caller) {
    // Its own entity: nothing crosses. Asked while the item answers another item, the call is part
    // of that answer, and the asker pays for it (callItemMethod).
    g_context.callItemMethod(item.get(), *script, call.method, value).push();
    return 1;
  }
  CRawItem* asker = g_context.ScriptItem();
  std::string refused_value = "argument 2";
  try {
    const DukValue argument = kelo::CopiedIntoRealm(value, owner, kelo::CopyNatives::kRefuse);
    const DukValue result = asker ? g_context.callItemAnswer(asker, item.get(), *script, call.method, argument)
                                  : g_context.callItemMethod(item.get(), *script, call.method, argument);
    refused_value = fmt::format("what {} returned", call.method);
    kelo::CopiedIntoRealm(result, caller, kelo::CopyNatives::kRefuse).push();
    return 1;
  } catch (const kelo::CopyRefused& e) {
    refusal = fmt::format("{}: {} cannot cross between items ({})", call.name, refused_value, e.what());
    return 0;
  }
}

// The call, with a refusal raised in the calling script once nothing of the call is held: a
// TypeError of the caller's realm, whose text names no source file.
int RunStoryBoardCall(DukValue::jscontext ctx, const StoryBoardCall& call) {
  std::string refusal;
  const int pushed = CallOnEntityItem(ctx, call, refusal);
  if (refusal.empty()) return pushed;
  duk_push_error_object_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "%s", refusal.c_str());
  return duk_throw(ctx);
}

}  // namespace

int GetVariableValue(DukValue::jscontext ctx) { return RunStoryBoardCall(ctx, kGetVariableValue); }

int SetCollisionState(DukValue::jscontext ctx) { return RunStoryBoardCall(ctx, kSetCollisionState); }
