// The ngl functions over the context's render-target registry and technique table. Targets and
// techniques go to scripts as shared objects: a script object keeps its native object alive even
// when the table entry is replaced later. A target or technique an item makes by name counts
// against its limits (and against every item that asks for the name after it) and goes with the
// last of them; the library's own targets are handed out as they are, never resized for an item.
#include <string>

#include <fmt/format.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture_size.h"
#include "core/gl/made_for_items.h"
#include "core/kelo_context.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/webgl/kelo_gl.h"
#include "modules/webgl/ngl_shares.h"
#include "modules/webgl/webgl_checks.h"
#include "script/dukglue/types.h"

namespace args = kelo::script_args;
using kelo::webgl::SharedKind;

namespace {

constexpr char kCreateRtt[] = "ngl.CheckAndCreateRtt";

bool HasDepth(const GLRenderTarget& target) { return target.texDepth != 0 || target.rboDepth != 0; }

bool SameConfiguration(const GLRenderTarget& target, int width, int height, bool depth) {
  return target.width == width && target.height == height && HasDepth(target) == depth && target.format == GL_RGBA8 &&
         target.samples == 0;
}

}  // namespace

int CheckAndCreateRtt(DukValue::jscontext ctx) {
  const std::string name = args::String(ctx, 0);
  const int width = args::Integer(ctx, 1, 0);
  const int height = args::Integer(ctx, 2, 0);
  const bool depth = args::Integer(ctx, 3, 0) > 0;
  KELO_NEED_GL(glGenFramebuffers);
  // A size the context cannot hold is the registry's to refuse (no target, a log line).
  const int most = kelo::MaxTextureSize();
  if (width < 1 || height < 1 || width > most || height > most) {
    g_context.CheckAndCreateRTT(name, width, height, depth ? 2u : 0u, 0, false, GL_RGBA8);
    return 0;
  }
  const kelo::webgl::GLOwner owner = kelo::webgl::CurrentOwner();
  const std::shared_ptr<GLRenderTarget> existing = g_context.QueryRtt(name);
  const bool shared = kelo::webgl::MadeByItems(SharedKind::kTarget, name);
  // A host that keeps every configuration of a target keeps the old ones too.
  uint64_t bytes = kelo::webgl::TargetBytes(width, height, depth);
  if (existing && !SameConfiguration(*existing, width, height, depth)) {
    if (owner && !shared)
      throw kelo::webgl::WebGLError(
          fmt::format("{}: '{}' is the library's render target, {}x{}; an item may "
                      "not change it",
                      kCreateRtt, name, existing->width, existing->height));
    if (g_context.RttCacheEnabled()) bytes += kelo::webgl::ShareBytes(SharedKind::kTarget, name);
    if (shared) kelo::webgl::ResizeShare(SharedKind::kTarget, name, bytes, kCreateRtt);
  }
  if (existing) {
    kelo::webgl::NoteAskedShare(SharedKind::kTarget, name, kCreateRtt);
  } else {
    kelo::webgl::NeedRoom(owner, kCreateRtt, 1, bytes);
  }
  // Charged as a share, above.
  const kelo::ChargedByMaker as_share;
  std::shared_ptr<GLRenderTarget> target =
      g_context.CheckAndCreateRTT(name, width, height, depth ? 2u : 0u, 0, false, GL_RGBA8);
  if (!target) return 0;
  if (!existing) kelo::webgl::NoteMadeShare(SharedKind::kTarget, name, bytes);
  dukglue::types::DukType<std::shared_ptr<GLRenderTarget>>::push(ctx, target);
  return 1;
}

int QueryRtt(DukValue::jscontext ctx) {
  const std::string name = args::String(ctx, 0);
  auto it = g_context.m_rtts.find(name);
  if (it == g_context.m_rtts.end() || !it->second) return 0;
  // Asking for a target items made shares it, as CheckAndCreateRtt does.
  kelo::webgl::NoteAskedShare(SharedKind::kTarget, name, "ngl.QueryRtt");
  dukglue::types::DukType<std::shared_ptr<GLRenderTarget>>::push(ctx, it->second);
  return 1;
}

int CheckAndCreateTec(DukValue::jscontext ctx) {
  const std::string name = args::String(ctx, 0);
  std::shared_ptr<GLTechnique>& technique = g_context.m_techniques[name];
  if (!technique) {
    kelo::webgl::NeedRoom(kelo::webgl::CurrentOwner(), "ngl.CheckAndCreateTec", 1, 0);
    technique = std::make_shared<GLTechnique>();
    technique->chargedByName = true;
    kelo::webgl::NoteMadeShare(SharedKind::kTechnique, name, 0);
  } else {
    kelo::webgl::NoteAskedShare(SharedKind::kTechnique, name, "ngl.CheckAndCreateTec");
  }
  dukglue::types::DukType<std::shared_ptr<GLTechnique>>::push(ctx, technique);
  return 1;
}

int QueryTec(DukValue::jscontext ctx) {
  auto it = g_context.m_techniques.find(args::String(ctx, 0));
  if (it == g_context.m_techniques.end() || !it->second) return 0;
  dukglue::types::DukType<std::shared_ptr<GLTechnique>>::push(ctx, it->second);
  return 1;
}
