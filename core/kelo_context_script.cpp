// The script environment of the context's heap: every module, the console, the constants and the
// library functions.
#include <cstdint>
#include <string>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "core/script_error_log.h"
#include "script/item_script.h"
#include "core/library_functions.h"
#include "modules/module_initialisers.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "script/dukglue/public_util.h"
#include "script/dukglue/register_class.h"
#include "script/engine_access.h"
#include "script/own_properties.h"
#include "script/native_path.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "script/value_reader.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace {

struct Constant {
  const char* name;
  double value;
};

// The log-module bits scripts name (the entity-system bit has no script constant), the first video
// filter type and the revision of the billboard passes.
constexpr Constant kConstants[] = {
    {"KELO_FILTER_TYPE_PRE", 1},
    {"renderbillboardv", 4},
    {"LOG_MODULE_NONE", LOG_MODULE_NONE},
    {"LOG_MODULE_KELO", LOG_MODULE_KELO},
    {"LOG_MODULE_KELO_BEAUTY", LOG_MODULE_KELO_BEAUTY},
    {"LOG_MODULE_KELO_MAKEUP", LOG_MODULE_KELO_MAKEUP},
    {"LOG_MODULE_KELO_RENDER", LOG_MODULE_KELO_RENDER},
    {"LOG_MODULE_PHYSICS", LOG_MODULE_PHYSICS},
    {"LOG_MODULE_ANIMATION", LOG_MODULE_ANIMATION},
    {"LOG_MODULE_AVT", LOG_MODULE_AVT},
    {"LOG_MODULE_TIME", LOG_MODULE_TIME},
    {"LOG_MODULE_KELO_BODY", LOG_MODULE_KELO_BODY},
    {"LOG_MODULE_KELO_VKAI", LOG_MODULE_KELO_VKAI},
    {"LOG_MODULE_AVT_VKAI", LOG_MODULE_AVT_VKAI},
    {"LOG_MODULE_KELO_GLOBAL", LOG_MODULE_KELO_GLOBAL},
    {"LOG_MODULE_PIPE", LOG_MODULE_PIPE},
    {"LOG_MODULE_JS", LOG_MODULE_JS},
};

// console.<level>(...): the arguments as text, joined by blanks, at that log level. The line is
// the item's copy while it is made.
template <int Level>
duk_ret_t ConsoleWrite(duk_context* ctx) {
  const kelo::ReadScope reading(ctx, kelo::ReadScope::Call{});
  const duk_idx_t n = duk_get_top(ctx);
  std::string line, text;
  for (duk_idx_t i = 0; i < n; ++i) {
    kelo::ReadAsTextSafely(ctx, i, text);
    kelo::ReadCopied(ctx, text.size() + 1);
    if (i > 0) line += ' ';
    line += text;
  }
  KELO_LOG(LOG_MODULE_JS, Level, "{}", line);
  return 0;
}

struct ConsoleFunction {
  const char* name;
  duk_c_function fn;
};

constexpr ConsoleFunction kConsole[] = {
    {"log", ConsoleWrite<2>},   {"info", ConsoleWrite<2>},  {"debug", ConsoleWrite<1>},
    {"warn", ConsoleWrite<3>},  {"error", ConsoleWrite<4>}, {"trace", ConsoleWrite<0>},
};

// Each property gives the array two elements.
constexpr duk_size_t kMaxMap2ArrayProperties = kelo::kMaxScriptArrayLength / 2;

duk_ret_t RefuseMap2Array(duk_context* ctx) {
  KLOGE(LOG_MODULE_JS, "Map2Array: a value of more than {} properties is refused", kMaxMap2ArrayProperties);
  return duk_error(ctx, DUK_ERR_RANGE_ERROR, "Map2Array: more than %lu properties",
                   static_cast<unsigned long>(kMaxMap2ArrayProperties));
}

// Vantelisk.Map2Array(value): the names and values of a for-in walk over the value, alternately,
// in one array; an empty array for a false-like value. The passes read uniforms and meshes through
// it, so it is native: it calls no built-in a script may have replaced. A value of more
// properties than the array may hold is refused with a RangeError.
duk_ret_t Map2Array(duk_context* ctx) {
  const kelo::ReadScope reading(ctx, kelo::ReadScope::Call{});
  duk_set_top(ctx, 1);
  duk_push_array(ctx);
  duk_dup(ctx, 0);
  const bool walk = duk_to_boolean(ctx, -1) != 0;
  duk_pop(ctx);
  if (!walk) return 1;
  // The index keys of a string, a buffer or an array cost its script nothing until they are walked,
  // and the walk makes them all before its first step: their count is checked first.
  if ((duk_is_string(ctx, 0) || duk_is_buffer_data(ctx, 0) || duk_is_array(ctx, 0)) &&
      duk_get_length(ctx, 0) > kMaxMap2ArrayProperties)
    return RefuseMap2Array(ctx);
  duk_dup(ctx, 0);
  duk_to_object(ctx, -1);
  // And those of a String object, a typed array or an array up its chain, counted by what each is made of.
  if (kelo::EntriesAtMost(ctx, -1, true) > kMaxMap2ArrayProperties) return RefuseMap2Array(ctx);
  kelo::PushOwnEntries(ctx, -1, UINT64_MAX, "", true);
  const duk_idx_t entries = duk_get_top_index(ctx);
  duk_uarridx_t n = 0;
  for (uint64_t walked = 0; kelo::NextOwnEntry(ctx, entries, walked, UINT64_MAX, "");) {
    if (n / 2 == kMaxMap2ArrayProperties) return RefuseMap2Array(ctx);
    kelo::DefineOwnIndex(ctx, 1, n + 1);
    kelo::DefineOwnIndex(ctx, 1, n);
    n += 2;
  }
  duk_pop_2(ctx);
  return 1;
}

}  // namespace

void kelo::DefineLibraryFunctions(duk_context* ctx) {
  if (duk_get_global_literal(ctx, "Vantelisk") && duk_is_object(ctx, -1)) {
    duk_push_c_function(ctx, Map2Array, 1);
    kelo::DefineOwn(ctx, -2, "Map2Array");
  }
  duk_pop(ctx);
}

namespace {

// Everything the library installs into a realm, on the realm's running thread: the modules, the
// console, the library functions and the constants.
void InstallScriptEnvironment(DukValue::jscontext& heap) {
  RegisterJSModules(&heap);
  duk_context* ctx = heap.get();
  duk_push_object(ctx);
  for (const ConsoleFunction& f : kConsole) {
    duk_push_c_function(ctx, f.fn, DUK_VARARGS);
    dukglue::detail::define_library_value(ctx, -2, f.name);
  }
  dukglue_define_global(ctx, "console");
  kelo::DefineLibraryFunctions(ctx);
  for (const Constant& c : kConstants) {
    duk_push_number(ctx, c.value);
    dukglue_define_global(ctx, c.name);
  }
  // Masks up to bit 41, exact as script numbers.
  for (const kelo::AITypeConstant& c : kelo::kAITypeScriptConstants) {
    duk_push_number(ctx, double(c.value));
    dukglue_define_global(ctx, c.name);
  }
}

// Runs the installation with ctx's thread running, so that the heap's active thread is ctx's.
void InstallInto(DukValue::jscontext& heap, duk_context* ctx) {
  dukglue::detail::safe_run(ctx, 0, 0, [&heap](duk_context* c, duk_idx_t) -> duk_ret_t {
    InstallScriptEnvironment(heap);
    kelo::KeepNativePaths(c);
    return 0;
  });
}

}  // namespace

bool KeloContext::InitJSContext() {
  duk_context* main = m_jscontext.get() ? kelo::engine::HeapMain(m_jscontext.get()) : nullptr;
  if (!main) return false;
  try {
    InstallInto(m_jscontext, main);
  } catch (const DukException& e) {
    KLOGE(LOG_MODULE_JS, "the script environment is not installed: {}", e.what());
    return false;
  }
  return true;
}

namespace {

void PublishHostValue(duk_context* ctx, const std::string& name, int value, duk_context* realm = nullptr) {
  kelo::PushRealmGlobal(ctx, "Vantelisk", realm);
  DukValue vantelisk = DukValue::take_from_stack(ctx, -1);
  kelo::ScriptPublishNumber(vantelisk, name.c_str(), value);
}

}  // namespace

void KeloContext::SetHostScriptValue(const std::string& name, int value) {
  m_host_script_values[name] = value;
  duk_context* ctx = m_jscontext.get();
  if (ctx) kelo::ForEachRealm(ctx, [&](duk_context* realm) { PublishHostValue(ctx, name, value, realm); });
}

int KeloContext::HostScriptValue(const std::string& name) const {
  auto it = m_host_script_values.find(name);
  return it == m_host_script_values.end() ? 0 : it->second;
}

std::shared_ptr<kelo::ScriptRealm> KeloContext::MakeItemRealm(CRawItem* owner, std::string* refusal) {
  // A realm that cannot fit is refused before any of it is made: filling the heap to its limit
  // would only end in refused requests, each after a collection of the whole heap.
  std::string no_room;
  if (!kelo::RoomForRealm(m_jscontext.get(), &no_room)) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, no_room);
    return nullptr;
  }
  std::shared_ptr<kelo::ScriptRealm> realm = kelo::ScriptRealm::Make(m_jscontext.get());
  if (!realm) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, "no script realm can be made for the item");
    return nullptr;
  }
  // Its item's from the start: the installation is the first of the item's work in its creation,
  // and a stop there is the item's, said in its creation's one line.
  realm->set_owner(owner);
  // What the installation asks for may be refused (out of memory): the realm is then not made.
  const kelo::RealmBudgetScope work(m_jscontext.get(), realm->id());
  try {
    dukglue::detail::safe_run(realm->context(), 0, 0, [](duk_context* c, duk_idx_t) -> duk_ret_t {
      kelo::LockEngineHooks(c);
      return 0;
    });
    InstallInto(m_jscontext, realm->context());
    for (const auto& [name, value] : m_host_script_values)
      PublishHostValue(m_jscontext.get(), name, value, realm->context());
  } catch (const std::exception& e) {
    if (work.spent()) kelo::StopSaidByCreation(realm->id());
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE,
                work.spent() ? kelo::BudgetStopText() : std::string("the item's script realm is not made: ") + e.what());
    return nullptr;
  }
  if (kelo::ScriptHeapState* heap = kelo::HeapStateOf(m_jscontext.get()))
    heap->memory().NoteRealmFootprint(heap->memory().RealmBytes(realm->id()));
  return realm;
}
