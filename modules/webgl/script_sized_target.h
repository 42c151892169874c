// The library's render targets that a native sizes from a script's arguments (a mask of the width
// and height the script passes): charged to the calling item's GL storage before they are made
// or resized (item_gl_ledger.h), so a script cannot size one past its limit. Nothing here throws:
// the natives that size these targets also run for the library's own passes.
#pragma once

#include <memory>
#include <string>

class GLRenderTarget;

namespace kelo::webgl {

// The context's target `name` at width x height (RGBA8, with a depth buffer when `flags` ask for
// one), the calling item charged for it. Null, the target unchanged, when that is past the item's
// limit (one line naming `call`); null, and nothing charged, when GL cannot hold the size.
std::shared_ptr<GLRenderTarget> ScriptSizedTarget(const char* call, const std::string& name, int width, int height,
                                                  unsigned int flags = 0);

}  // namespace kelo::webgl
