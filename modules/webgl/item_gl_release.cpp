/*
 * Fans one release call out to each store of per-item GL state, with the byte and object ledger
 * cleared after the names, vertex arrays and namespaces.
 */
#include "modules/webgl/item_gl_release.h"

#include "modules/webgl/item_gl_call.h"
#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/made_for_items.h"
#include "modules/webgl/ngl_namespaces.h"
#include "modules/webgl/script_gl_names.h"

namespace kelo::webgl {

void ReleaseItemGL(const void* item) {
  if (!item) return;
  ReleaseNamesOf(item);
  ReleaseItemGLCallState(item);
  ReleaseNamespaceOf(item);
  ForgetMadeFor(item);
  // Comes last because Charge makes a ledger entry for an owner that has none, so a later charge
  // would bring it back.
  ForgetHolding(item);
}

void ReleaseEveryItemGL() {
  ReleaseAllNames();
  ReleaseEveryItemGLCallState();
  ReleaseAllNamespaces();
  ForgetAllHoldings();
  // Follows the clearing, which would wipe anything charged before it.
  ChargeMadeForAgain();
}

}  // namespace kelo::webgl
