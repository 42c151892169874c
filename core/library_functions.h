// The native functions the context's set-up puts on the global object "Vantelisk" once every
// module is registered (Map2Array), for any heap that has that object.
#pragma once

#include "duktape.h"

namespace kelo {
// Does nothing when the heap has no object "Vantelisk".
void DefineLibraryFunctions(duk_context* ctx);
}
