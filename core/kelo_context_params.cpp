// Item parameters: the item script's GetParam and SetParam, with two names answered natively.
#include <string>

#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "utils/log.h"

namespace {

// The live item and its script object when the script has the method; nothing logged otherwise.
struct ParamTarget {
  // Shared ownership keeps the record and its script object alive until the call ends, even if the
  // context drops its own references meanwhile.
  std::shared_ptr<CRawItem> item;
  std::shared_ptr<DukValue> script;
  // FindScript fills both pointers or neither, so testing the script alone also vouches for the
  // item.
  explicit operator bool() const { return script != nullptr; }
};

ParamTarget FindScript(const KeloContext& ctx, const std::shared_ptr<CRawItem>& item, const char* method) {
  if (!item) return {};
  std::shared_ptr<DukValue> script = ctx.ScriptOf(item.get());
  // This scope covers the property lookup only and ends on return, so it is no longer open when
  // the caller makes the actual method call.
  const kelo::RealmBudgetScope budget(ctx.m_jscontext.get(), kelo::ItemRealmId(item.get()));
  if (!script || !kelo::ScriptHasProperty(*script, method)) return {};
  return {item, std::move(script)};
}

// Runs one script call of the target's item; a script error is logged and gives the failure result.
template <typename R, typename F>
R Protected(const ParamTarget& target, R failure, F&& body) {
  // The bodies convert the script's result as well as make the call, so an exception from either
  // step is logged against the item and becomes the failure value.
  try {
    return body();
  } catch (const std::exception& e) {
    kelo::LogScriptError(LOG_MODULE_PIPE, target.item.get(), e);
    return failure;
  }
}

template <typename T>
std::vector<T> GetList(KeloContext& ctx, int handle, const char* name) {
  // A null name must be turned away before std::string is built from it, which would be undefined
  // behaviour.
  if (!name) return {};
  ParamTarget target = FindScript(ctx, ctx.ItemAt(handle), "GetParam");
  if (!target) return {};
  return Protected(target, std::vector<T>{}, [&] {
    return ctx.callItemMethod(target.item.get(), *target.script, "GetParam", std::string(name))
        .template asVector<T>();
  });
}

template <typename... Args>
int CallSetParam(KeloContext& ctx, const ParamTarget& target, const char* name, Args... value) {
  // Capturing the value by reference is sound because Protected runs the body before this function
  // returns. The body moves from it, so it may run only once.
  return Protected(target, 0, [&] {
    return kelo::ScriptResultToInt(
        ctx.callItemMethod(target.item.get(), *target.script, "SetParam", std::string(name), std::move(value)...));
  });
}

template <typename... Args>
int SetParam(KeloContext& ctx, int handle, const char* name, Args... value) {
  // A null name, no item, no SetParam method and a script error all give 0, so callers can't tell
  // them apart.
  if (!name) return 0;
  ParamTarget target = FindScript(ctx, ctx.ItemAt(handle), "SetParam");
  if (!target) return 0;
  return CallSetParam(ctx, target, name, std::move(value)...);
}

}  // namespace

double KeloContext::ItemGetParamd(int handle, const char* name) {
  std::shared_ptr<CRawItem> item = ItemAt(handle);
  if (!item || !name) return 0.0;
  const std::string key(name);
  // Answered ahead of the script lookup: it works for an item without a script, and a script's
  // GetParam can't override it.
  if (key == "__item_version") return static_cast<double>(item->m_version);
  ParamTarget target = FindScript(*this, item, "GetParam");
  if (!target) return 0.0;
  return Protected(target, 0.0, [&] {
    DukValue result = callItemMethod(target.item.get(), *target.script, "GetParam", key);
    // A script's true reads as 1.0 and false as 0.0; other types go to as_double.
    if (result.type() == DukValue::BOOLEAN) return result.as_bool() ? 1.0 : 0.0;
    return result.as_double();
  });
}

int KeloContext::ItemSetParamd(int handle, const char* name, double value) {
  if (!name) return 0;
  // The target is looked up here rather than through SetParam so that the debug line appears only
  // when there is a method to call.
  ParamTarget target = FindScript(*this, ItemAt(handle), "SetParam");
  if (!target) return 0;
  KLOGD(LOG_MODULE_PIPE, "Item Set Paramd[{}] name:{} value:{}", handle, name, value);
  return CallSetParam(*this, target, name, value);
}

std::vector<float> KeloContext::ItemGetParamfv(int handle, const char* name) {
  return GetList<float>(*this, handle, name);
}

std::vector<double> KeloContext::ItemGetParamdv(int handle, const char* name) {
  return GetList<double>(*this, handle, name);
}

std::vector<unsigned char> KeloContext::ItemGetParamu8v(int handle, const char* name) {
  return GetList<unsigned char>(*this, handle, name);
}

int KeloContext::ItemSetParamdv(int handle, const char* name, const double* values, int count) {
  // An empty list may come with a null pointer: count 0 passes an empty vector on to the script. A
  // negative count would put the range's end before its start.
  if (count < 0 || (count > 0 && !values)) return 0;
  return SetParam(*this, handle, name, std::vector<double>(values, values + count));
}

int KeloContext::ItemSetParamu8v(int handle, const char* name, const unsigned char* values, int count) {
  if (count < 0 || (count > 0 && !values)) return 0;
  // The bytes are copied before the script runs, so the script never works on the caller's buffer.
  return SetParam(*this, handle, name, std::vector<unsigned char>(values, values + count));
}

std::string KeloContext::ItemGetParams(int handle, const char* name) {
  std::shared_ptr<CRawItem> item = ItemAt(handle);
  if (!item || !name) return {};
  const std::string key(name);
  if (key == "__item_type") return item->m_type;
  ParamTarget target = FindScript(*this, item, "GetParam");
  if (!target) return {};
  return Protected(target, std::string(), [&] {
    DukValue result = callItemMethod(target.item.get(), *target.script, "GetParam", key);
    // There is no conversion to text: a script returning the number 5 gives an empty string, with
    // nothing logged.
    return result.type() == DukValue::STRING ? result.as_string() : std::string();
  });
}

int KeloContext::ItemSetParams(int handle, const char* name, const char* value) {
  // Only null is refused; an empty string is a value and still reaches the script.
  if (!value) return 0;
  return SetParam(*this, handle, name, std::string(value));
}
