#include "modules/webgl/item_gl_release.h"

#include "modules/webgl/item_gl_call.h"
#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/made_for_items.h"
#include "modules/webgl/ngl_shares.h"
#include "modules/webgl/script_gl_names.h"

namespace kelo::webgl {

void ReleaseItemGL(const void* item) {
  if (!item) return;
  ReleaseNamesOf(item);
  ReleaseItemGLCallState(item);
  ReleaseSharesOf(item);
  ForgetMadeFor(item);
  ForgetHolding(item);
}

void ReleaseEveryItemGL() {
  ReleaseAllNames();
  ReleaseEveryItemGLCallState();
  ReleaseAllShares();
  ForgetAllHoldings();
  ChargeMadeForAgain();
}

}  // namespace kelo::webgl
