// The built-in scripts the context's set-up runs on its heap once every module is registered
// (they extend the global object "Vantelisk", which must exist).
#pragma once

#include "duktape.h"

namespace kelo {
void RunStartupScripts(duk_context* ctx);
}
