// The context's named render targets and its registries by framebuffer and texture name.
#include "core/gl_render_target.h"
#include "core/kelo_context.h"
#include "utils/log.h"
#include "vivazur.h"

namespace {

void Register(std::unordered_map<uint32_t, GLRenderTarget*>& registry, uint32_t key, GLRenderTarget* target) {
  // Name 0 is the host's framebuffer (or no texture): it never names a library target.
  if (key != 0) registry[key] = target;
}

void Unregister(std::unordered_map<uint32_t, GLRenderTarget*>& registry, uint32_t key, const GLRenderTarget* target) {
  auto it = registry.find(key);
  if (it != registry.end() && it->second == target) registry.erase(it);
}

}  // namespace

std::shared_ptr<GLRenderTarget> KeloContext::CheckAndCreateRTT(const std::string& name, int width, int height,
                                                               unsigned int flags, int samples,
                                                               bool is_multisampleEXT, int internalFormat) {
  std::shared_ptr<GLRenderTarget> target;
  auto it = m_rtts.find(name);
  if (it != m_rtts.end() && it->second) {
    target = it->second;
    const uint32_t oldFbo = target->fbo, oldTex = target->tex;
    GLRenderTargetFactory::UpdateRTT(dynamic_cast<GLRenderTargetInner*>(target.get()), internalFormat, width, height,
                                     static_cast<int>(flags), samples, is_multisampleEXT);
    // Names the target no longer holds must not lead back to it.
    if (oldFbo != target->fbo) Unregister(m_rtt_by_fbo, oldFbo, target.get());
    if (oldTex != target->tex) Unregister(m_rtt_by_tex, oldTex, target.get());
  } else {
    VKAI_StackTimeProfileStart("CheckAndCreateRTT_needcreate");
    target.reset(GLRenderTargetFactory::CreateRTT(internalFormat, width, height, static_cast<int>(flags), samples,
                                                  is_multisampleEXT));
    VKAI_StackTimeProfileStop("CheckAndCreateRTT_needcreate");
    target->SetName(name);
    m_rtts[name] = target;
    KLOGD(LOG_MODULE_PIPE, "MEM_DEBUG CheckAndCreateRTT new {}, tex:{}", name, target->getTex());
  }
  Register(m_rtt_by_fbo, target->fbo, target.get());
  Register(m_rtt_by_tex, target->tex, target.get());
  return target;
}
