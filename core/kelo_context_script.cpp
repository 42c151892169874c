// The script environment of the context's heap: every module, the console and the constants.
#include <string>

#include "core/kelo_context.h"
#include "modules/module_initialisers.h"
#include "script/dukglue/register_class.h"
#include "utils/log.h"

namespace {

struct Constant {
  const char* name;
  int value;
};

constexpr Constant kConstants[] = {
    {"KELO_FILTER_TYPE_PRE", 1},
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

constexpr ConsoleFunction kConsole[] = {
    {"log", ConsoleWrite<2>},   {"info", ConsoleWrite<2>},  {"debug", ConsoleWrite<1>},
    {"warn", ConsoleWrite<3>},  {"error", ConsoleWrite<4>}, {"trace", ConsoleWrite<0>},
};

}  // namespace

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
    duk_push_int(ctx, c.value);
    dukglue_define_global(ctx, c.name);
  }
  return true;
}
