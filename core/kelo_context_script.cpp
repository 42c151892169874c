// The script environment of the context's heap: every module, the console, the constants and the
// built-in scripts.
#include <string>

#include "core/kelo_context.h"
#include "core/startup_scripts.h"
#include "modules/module_initialisers.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "script/dukglue/register_class.h"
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

// console.<level>(...): the arguments as text, joined by blanks, at that log level.
template <int Level>
duk_ret_t ConsoleWrite(duk_context* ctx) {
  const duk_idx_t n = duk_get_top(ctx);
  std::string line;
  for (duk_idx_t i = 0; i < n; ++i) {
    if (i > 0) line += ' ';
    line += duk_safe_to_string(ctx, i);
  }
  KELO_LOG(LOG_MODULE_JS, Level, "{}", line);
  return 0;
}

struct ConsoleFunction {
  const char* name;
  duk_c_function fn;
};

// Script helpers on the global object that native passes call back into.
constexpr const char* kStartupScripts[] = {
    // An object's enumerable properties in for-in order as [key0, value0, key1, value1, ...].
    "Vantelisk.Map2Array=function(a){var ret = [];if (a) {for (var i in a) {ret.push(i, a[i]);}}return ret;};",
};

constexpr ConsoleFunction kConsole[] = {
    {"log", ConsoleWrite<2>},   {"info", ConsoleWrite<2>},  {"debug", ConsoleWrite<1>},
    {"warn", ConsoleWrite<3>},  {"error", ConsoleWrite<4>}, {"trace", ConsoleWrite<0>},
};

}  // namespace

void kelo::RunStartupScripts(duk_context* ctx) {
  for (const char* script : kStartupScripts) {
    if (duk_peval_string_noresult(ctx, script) != 0)
      KLOGE(LOG_MODULE_JS, "start-up script failed: {}", script);
  }
}

bool KeloContext::InitJSContext() {
  RegisterJSModules(&m_jscontext);
  duk_context* ctx = m_jscontext.get();
  duk_push_object(ctx);
  for (const ConsoleFunction& f : kConsole) {
    duk_push_c_function(ctx, f.fn, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, f.name);
  }
  dukglue_define_global(ctx, "console");
  for (const Constant& c : kConstants) {
    duk_push_number(ctx, c.value);
    dukglue_define_global(ctx, c.name);
  }
  // Masks up to bit 41, exact as script numbers.
  for (const kelo::AITypeConstant& c : kelo::kAITypeScriptConstants) {
    duk_push_number(ctx, double(c.value));
    dukglue_define_global(ctx, c.name);
  }
  kelo::RunStartupScripts(ctx);
  return true;
}
