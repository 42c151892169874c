/*
 * Charges the calling item for a render target whose size a script chose, then makes or resizes
 * it.
 */
#include "modules/webgl/script_sized_target.h"

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "core/kelo_context.h"
#include "modules/webgl/item_gl_ledger.h"

namespace kelo::webgl {

std::shared_ptr<GLRenderTarget> ScriptSizedTarget(const char* call, const std::string& name, int width, int height,
                                                  unsigned int flags) {
  const GLOwner owner = CurrentOwner();
  if (!ChargeSizedTarget(owner, name, TargetBytes(width, height, (flags & RTT_FLAG_DEPTH) != 0), call))
    return nullptr;
  std::shared_ptr<GLRenderTarget> target = g_context.CheckAndCreateRTT(name, width, height, flags, 0, false, GL_RGBA8);
  // The charge was taken before the target was made, so a failure sets it back to 0 bytes for this
  // name.
  if (!target) ChargeSizedTarget(owner, name, 0, call);
  return target;
}

}  // namespace kelo::webgl
