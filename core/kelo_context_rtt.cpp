// The context's named render targets and its registries by framebuffer and texture name, with
// the GL layer's seam over them (core/gl/context_seam.h).
#include "core/gl/context_seam.h"
#include "core/frame/item_frame.h"
#include "core/gl/gl_handed_target.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "core/gl/made_for_items.h"
#include "core/kelo_context.h"
#include "core/parked_rtts.h"
#include "modules/global/passes/face_chain_targets.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/webgl/native_gl_gate.h"
#include "script/script_realm.h"
#include "utils/log.h"
#include "vivazur.h"

namespace {

using Registry = std::unordered_map<uint32_t, GLRenderTarget*>;
using TargetMap = decltype(KeloContext::m_rtts);

// The parked targets, in a map of the same type so that nodes move between the two without
// allocating.
TargetMap& Parked() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static TargetMap& parked = *new TargetMap;
  return parked;
}

// Moves the target's entry from its old name to its current one, reusing the entry's node so a
// target switching between cached configurations allocates nothing. Name 0 (the host's
// framebuffer, or no texture) never names a library target.
void Rekey(Registry& registry, uint32_t oldKey, uint32_t newKey, GLRenderTarget* target) {
  if (oldKey != newKey) {
    auto old = registry.find(oldKey);
    if (old != registry.end() && old->second == target) {
      auto node = registry.extract(old);
      if (newKey != 0) {
        node.key() = newKey;
        auto result = registry.insert(std::move(node));
        if (!result.inserted) result.position->second = target;
        return;
      }
    }
  }
  if (newKey != 0) registry[newKey] = target;
}

// Drops the registry entry only when it names this target: a name reused by another target
// keeps that target's entry.
void EraseIfOwn(Registry& registry, uint32_t key, const GLRenderTarget* self) {
  auto it = registry.find(key);
  if (it != registry.end() && (it->second == self || it->second == nullptr)) registry.erase(it);
}

}  // namespace

namespace kelo {

void ParkRTT(const std::string& name) {
  auto node = g_context.m_rtts.extract(name);
  if (node.empty()) return;
  TargetMap& parked = Parked();
  auto result = parked.insert(std::move(node));
  if (!result.inserted) result.position->second = std::move(result.node.mapped());
}

void ReleaseParkedRTTs() { Parked().clear(); }

void ForgetRTT(const std::string& name) {
  g_context.m_rtts.erase(name);
  Parked().erase(name);
}

bool FrameDrawsIntoHostFramebuffer(uint32_t fbo) {
  const KeloContext& c = g_context;
  return c.m_in_frame && fbo == uint32_t(c.m_host_fbo) &&
         (CurrentItemFrame().host_target_direct || c.m_render_to_out_fbo);
}

bool FrameHandsFramebuffer(uint32_t fbo) {
  if (FrameDrawsIntoHostFramebuffer(fbo)) return true;
  return g_context.m_in_frame && RegisteredTargetOfFbo(fbo) != nullptr && HandsFramebuffer(fbo);
}

bool FrameHandsTexture(uint32_t texture, uint32_t framebuffer) {
  const KeloContext& c = g_context;
  if (texture == 0) return false;
  if (texture == c.m_texid_raw_input || texture == c.m_texid_beautified || FrameHandsFramebuffer(framebuffer))
    return true;
  // What the passes published last is in every realm alike; the library's own is no item's to change.
  duk_context* heap = c.m_jscontext.get();
  return heap && texture == RawInputTexture(VanteliskObject(RealmOfLibrary(heap)));
}

GLRenderTarget* RegisteredTargetOfFbo(uint32_t fbo) {
  auto it = g_context.m_rtt_by_fbo.find(fbo);
  return it != g_context.m_rtt_by_fbo.end() ? it->second : nullptr;
}

void UnregisterTarget(const GLRenderTarget* target, uint32_t fbo, uint32_t tex) {
  EraseIfOwn(g_context.m_rtt_by_fbo, fbo, target);
  EraseIfOwn(g_context.m_rtt_by_tex, tex, target);
}

std::shared_ptr<GLRenderTarget> CheckAndCreateRTT(const std::string& name, int width, int height, unsigned int flags,
                                                  int samples, bool is_multisampleEXT, int internalFormat) {
  return g_context.CheckAndCreateRTT(name, width, height, flags, samples, is_multisampleEXT, internalFormat);
}

}  // namespace kelo

std::shared_ptr<GLRenderTarget> KeloContext::CheckAndCreateRTT(const std::string& name, int width, int height,
                                                               unsigned int flags, int samples,
                                                               bool is_multisampleEXT, int internalFormat) {
  if (!Parked().empty() && m_rtts.find(name) == m_rtts.end()) {
    if (auto node = Parked().extract(name); !node.empty()) m_rtts.insert(std::move(node));
  }
  return CheckAndCreateRTTIn(m_rtts, name, width, height, flags, samples, is_multisampleEXT, internalFormat);
}

std::shared_ptr<GLRenderTarget> KeloContext::CheckAndCreateRTTIn(TargetTable& table, const std::string& name, int width,
                                                                 int height, unsigned int flags, int samples,
                                                                 bool is_multisampleEXT, int internalFormat) {
  std::shared_ptr<GLRenderTarget> target;
  uint32_t oldFbo = 0, oldTex = 0;
  auto it = table.find(name);
  const bool same = it != table.end() && it->second && it->second->width == width && it->second->height == height;
  // Code the library is not working for changes no target another item draws with (and is told
  // so even when the target stands as asked): its native's script error names the refusal, once,
  // for the item to catch.
  if (kelo::webgl::RefusedForCaller() && !same) return nullptr;
  // Storage made in an item's call is that item's.
  if (!same && !kelo::NamedTargetFits(name, width, height, (flags & RTT_FLAG_DEPTH) != 0, samples)) return nullptr;
  if (it != table.end() && it->second) {
    target = it->second;
    oldFbo = target->fbo;
    oldTex = target->tex;
    // A size GL cannot hold leaves the target as it was, and the caller gets no target. A
    // wrapper of the host's framebuffer owns nothing to resize.
    auto* inner = dynamic_cast<GLRenderTargetInner*>(target.get());
    if (inner && !GLRenderTargetFactory::UpdateRTT(inner, internalFormat, width, height, static_cast<int>(flags),
                                                   samples, is_multisampleEXT)) {
      KLOGE(LOG_MODULE_PIPE, "CheckAndCreateRTT: {} not resized to {}x{}", name, width, height);
      return nullptr;
    }
  } else {
    VKAI_StackTimeProfileStart("CheckAndCreateRTT_needcreate");
    target.reset(GLRenderTargetFactory::CreateRTT(internalFormat, width, height, static_cast<int>(flags), samples,
                                                  is_multisampleEXT));
    VKAI_StackTimeProfileStop("CheckAndCreateRTT_needcreate");
    if (!target) {
      KLOGE(LOG_MODULE_PIPE, "CheckAndCreateRTT: {} not created at {}x{}", name, width, height);
      return nullptr;
    }
    target->SetName(name);
    table[name] = target;
    KLOGD(LOG_MODULE_PIPE, "MEM_DEBUG CheckAndCreateRTT new {}, tex:{}", name, target->getTex());
  }
  // Names the target no longer holds must not lead back to it.
  Rekey(m_rtt_by_fbo, oldFbo, target->fbo, target.get());
  Rekey(m_rtt_by_tex, oldTex, target->tex, target.get());
  return target;
}
