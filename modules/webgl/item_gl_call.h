// What the library keeps around each gl call of an item: a vertex array of the item's own, bound
// for the call where the context has no default one (a core profile), so the item draws its own
// geometry as it would on a compatibility context; the GL error its call left, which is the
// item's to read with gl.getError, never the library's to report; and the call's time, charged to
// the item as the call ends.
#pragma once

#include <cstdint>

#include "modules/webgl/item_gl_ledger.h"

namespace kelo::webgl {

// Around one gl method of the current owner's.
class ItemGLCall {
 public:
  ItemGLCall();
  ~ItemGLCall();
  ItemGLCall(const ItemGLCall&) = delete;
  ItemGLCall& operator=(const ItemGLCall&) = delete;
};

// The first GL error of the current owner's calls since it last asked, or what GL holds now.
uint32_t TakeItemGLError();

// The owner goes, or GL is released: its vertex array is deleted (unless the release is a safe
// one) and what was kept for it forgotten.
void ReleaseItemGLCallState(GLOwner owner);
void ReleaseEveryItemGLCallState();

}  // namespace kelo::webgl
