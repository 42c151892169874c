// The ngl functions over the namespaces of named render targets and techniques
// (modules/webgl/ngl_namespaces.h). Targets and techniques go to scripts as shared objects: a
// script object keeps its native object alive even when the table entry is replaced later. What an
// item makes by name is its own, counts against its limits and goes with it; a library object it
// asks for by name is handed out as it is, never resized or changed for an item.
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
#include "modules/webgl/ngl_namespaces.h"
#include "modules/webgl/webgl_checks.h"
#include "script/dukglue/types.h"

namespace args = kelo::script_args;
using kelo::webgl::NamedKind;

namespace {

constexpr char kCreateRtt[] = "ngl.CheckAndCreateRtt";
constexpr char kCreateTec[] = "ngl.CheckAndCreateTec";

bool HasDepth(const GLRenderTarget& target) { return target.texDepth != 0 || target.rboDepth != 0; }

bool SameConfiguration(const GLRenderTarget& target, int width, int height, bool depth) {
  return target.width == width && target.height == height && HasDepth(target) == depth && target.format == GL_RGBA8 &&
         target.samples == 0;
}

int PushTarget(duk_context* ctx, const std::shared_ptr<GLRenderTarget>& target) {
  if (!target) return 0;
  dukglue::types::DukType<std::shared_ptr<GLRenderTarget>>::push(ctx, target);
  return 1;
}

int PushTechnique(duk_context* ctx, const std::shared_ptr<GLTechnique>& technique) {
  if (!technique) return 0;
  dukglue::types::DukType<std::shared_ptr<GLTechnique>>::push(ctx, technique);
  return 1;
}

// The item's own target under name, made or brought to the configuration asked for; charged as
// a named entry, a host that keeps every configuration of a target keeping the old ones too.
std::shared_ptr<GLRenderTarget> OwnTarget(kelo::webgl::GLOwner owner, const std::string& name, int width, int height,
                                          bool depth) {
  kelo::webgl::TargetTable& own = kelo::webgl::NamespaceOf(owner).targets;
  auto it = own.find(name);
  const bool made = it != own.end() && it->second;
  if (!made || !SameConfiguration(*it->second, width, height, depth)) {
    uint64_t bytes = kelo::webgl::TargetBytes(width, height, depth);
    if (made && g_context.RttCacheEnabled()) bytes += kelo::webgl::NamedBytes(owner, NamedKind::kTarget, name);
    kelo::webgl::ChargeNamed(owner, NamedKind::kTarget, name, bytes, kCreateRtt);
  }
  const kelo::ChargedByMaker as_named;
  std::shared_ptr<GLRenderTarget> target =
      g_context.CheckAndCreateRTTIn(own, name, width, height, depth ? 2u : 0u, 0, false, GL_RGBA8);
  if (!target && !made) kelo::webgl::UnchargeNamed(owner, NamedKind::kTarget, name);
  return target;
}

}  // namespace

int CheckAndCreateRtt(DukValue::jscontext ctx) {
  const std::string name = args::String(ctx, 0);
  const int width = args::Integer(ctx, 1, 0);
  const int height = args::Integer(ctx, 2, 0);
  const bool depth = args::Integer(ctx, 3, 0) > 0;
  KELO_NEED_GL(glGenFramebuffers);
  const kelo::webgl::GLOwner owner = kelo::webgl::CurrentOwner();
  kelo::webgl::TargetTable& own = kelo::webgl::NamespaceOf(owner).targets;
  // A size the context cannot hold is the registry's to refuse (no target, a log line).
  const int most = kelo::MaxTextureSize();
  if (width < 1 || height < 1 || width > most || height > most) {
    g_context.CheckAndCreateRTTIn(own, name, width, height, depth ? 2u : 0u, 0, false, GL_RGBA8);
    return 0;
  }
  if (!owner)
    return PushTarget(ctx, g_context.CheckAndCreateRTT(name, width, height, depth ? 2u : 0u, 0, false, GL_RGBA8));
  const auto found = kelo::webgl::FindTarget(owner, name);
  if (found.value && !found.own) {
    if (!SameConfiguration(*found.value, width, height, depth))
      throw kelo::webgl::WebGLError(
          fmt::format("{}: '{}' is the library's render target, {}x{}; an item may not change it", kCreateRtt, name,
                      found.value->width, found.value->height));
    return PushTarget(ctx, found.value);
  }
  return PushTarget(ctx, OwnTarget(owner, name, width, height, depth));
}

int QueryRtt(DukValue::jscontext ctx) {
  return PushTarget(ctx, kelo::webgl::FindTarget(kelo::webgl::CurrentOwner(), args::String(ctx, 0)).value);
}

int CheckAndCreateTec(DukValue::jscontext ctx) {
  const std::string name = args::String(ctx, 0);
  const kelo::webgl::GLOwner owner = kelo::webgl::CurrentOwner();
  if (auto found = kelo::webgl::FindTechnique(owner, name); found.value) return PushTechnique(ctx, found.value);
  kelo::webgl::ChargeNamed(owner, NamedKind::kTechnique, name, 0, kCreateTec);
  std::shared_ptr<GLTechnique>& technique = kelo::webgl::NamespaceOf(owner).techniques[name];
  technique = std::make_shared<GLTechnique>();
  technique->chargedByName = owner != nullptr;
  return PushTechnique(ctx, technique);
}

int QueryTec(DukValue::jscontext ctx) {
  return PushTechnique(ctx, kelo::webgl::FindTechnique(kelo::webgl::CurrentOwner(), args::String(ctx, 0)).value);
}
