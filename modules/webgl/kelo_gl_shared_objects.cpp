// The ngl functions over the context's render-target registry and technique table. Targets and
// techniques go to scripts as shared objects: a script object keeps its native object alive even
// when the table entry is replaced later.
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/webgl/kelo_gl.h"
#include "modules/webgl/webgl_checks.h"
#include "script/dukglue/types.h"

namespace args = kelo::script_args;

int CheckAndCreateRtt(DukValue::jscontext ctx) {
  const std::string name = args::String(ctx, 0);
  const int width = args::Integer(ctx, 1, 0);
  const int height = args::Integer(ctx, 2, 0);
  const int depth = args::Integer(ctx, 3, 0);
  KELO_NEED_GL(glGenFramebuffers);
  std::shared_ptr<GLRenderTarget> target =
      g_context.CheckAndCreateRTT(name, width, height, depth > 0 ? 2u : 0u, 0, false, GL_RGBA8);
  if (!target) return 0;
  dukglue::types::DukType<std::shared_ptr<GLRenderTarget>>::push(ctx, target);
  return 1;
}

int QueryRtt(DukValue::jscontext ctx) {
  auto it = g_context.m_rtts.find(args::String(ctx, 0));
  if (it == g_context.m_rtts.end() || !it->second) return 0;
  dukglue::types::DukType<std::shared_ptr<GLRenderTarget>>::push(ctx, it->second);
  return 1;
}

int CheckAndCreateTec(DukValue::jscontext ctx) {
  std::shared_ptr<GLTechnique>& technique = g_context.m_techniques[args::String(ctx, 0)];
  if (!technique) technique = std::make_shared<GLTechnique>();
  dukglue::types::DukType<std::shared_ptr<GLTechnique>>::push(ctx, technique);
  return 1;
}

int QueryTec(DukValue::jscontext ctx) {
  auto it = g_context.m_techniques.find(args::String(ctx, 0));
  if (it == g_context.m_techniques.end() || !it->second) return 0;
  dukglue::types::DukType<std::shared_ptr<GLTechnique>>::push(ctx, it->second);
  return 1;
}
