/*
 * Binds render targets, tracks which one is current, and mirrors the GL names and sizes of a
 * target's cache in the target's own fields. The factory asks the cache for a configuration first
 * and copies from it once that succeeds, so a refused request leaves the target unchanged. The
 * mirrored names are plain copies: code that changes the cache's current configuration must copy
 * them again. CurRtt follows the registry by framebuffer name, and the destructor withdraws the
 * target from both.
 */
#include "core/gl/gl_render_target.h"

#include <fmt/format.h>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_handed_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "core/gl/script_gl_checks.h"
#include "utils/log.h"

GLRenderTarget* GLRenderTarget::CurRtt = nullptr;

GLRenderTarget::~GLRenderTarget() {
  KLOGD(LOG_MODULE_PIPE, "GLRenderTarget::~GLRenderTarget fbo: {}, tex: {} ", fbo, tex);
  // When an owning target dies, its cache has already freed the GL objects here, but fbo and tex
  // still hold the old names, which the registry call is given.
  kelo::UnregisterTarget(this, fbo, tex);
  kelo::ForgetHandedTarget(this);
  if (CurRtt == this) CurRtt = nullptr;
}

void GLRenderTarget::bind() {
  KLOGD(LOG_MODULE_PIPE, "debug_bind GLRenderTarget::bind-->{}", GetInfo());
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  updateCurRtt(fbo);
}

void GLRenderTarget::bindonly() {
  KLOGD(LOG_MODULE_PIPE, "GLRenderTarget::bindonly-->{}", GetInfo());
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void GLRenderTarget::bindFromScript() {
  kelo::NeedScriptFramebuffer(fbo, "target.bind");
  // A named local lives until the function returns and so spans the bind; an unnamed temporary
  // would end before it. The name check comes first, ahead of any change of binding.
  const kelo::ItemRetargets change;
  bind();
}

void GLRenderTarget::bindonlyFromScript() {
  kelo::NeedScriptFramebuffer(fbo, "target.bindonly");
  const kelo::ItemRetargets change;
  bindonly();
}

void GLRenderTarget::updateCurRtt(unsigned int fbo) {
  // The registry decides, not the object bind() was called on: two targets may carry the same fbo,
  // and the registered one becomes current.
  if (GLRenderTarget* registered = kelo::RegisteredTargetOfFbo(fbo)) {
    CurRtt = registered;
    KLOGD(LOG_MODULE_PIPE, "debug_bind GLRenderTarget::updateCurRtt->{}", fbo);
  } else {
    KLOGD(LOG_MODULE_PIPE, "debug_bind GLRenderTarget::updateCurRtt failed");
  }
}

std::string GLRenderTarget::GetInfo() const {
  return fmt::format("RenderTarget {{ name:{} w:{} h:{} format:{} fbo:{} tex:{} }}", name, width, height, format,
                     fbo, tex);
}

GLRenderTargetInner::GLRenderTargetInner() : cache(std::make_shared<GLRenderTargetCache>()) {}

// The cache goes first: its destructor frees the GL objects, then the base unregisters.
GLRenderTargetInner::~GLRenderTargetInner() { cache.reset(); }

bool GLRenderTargetInner::ReleaseGLResource() {
  if (!cache) return false;
  // cleanCache() spares the current entry, so a second call below is needed to free that one too.
  cache->cleanCache();
  KLOGD(LOG_MODULE_PIPE, "debug_ReleaseGLResource {} {}", static_cast<const void*>(cache.get()),
        static_cast<const void*>(cache->getCurrentCache()));
  cache->cleanCurrentCacheGLResource();
  kelo::UnregisterTarget(this, fbo, tex);
  // Zeroed after the registry call, which needs the old names. released then makes SaveToPath
  // refuse until an update or a load builds a configuration again.
  fbo = tex = texDepth = rboDepth = 0;
  released = true;
  return true;
}

void GLRenderTargetInner::printCacheInfo() {
  if (cache) cache->printCacheInfo();
}

GLRenderTargetInner* GLRenderTargetFactory::CreateRTT(int format, int width, int height, int flags, int samples,
                                                      bool is_multisampleEXT) {
  // The unique_ptr destroys the new target when the build is refused; on success release() hands
  // ownership to the caller.
  auto target = std::make_unique<GLRenderTargetInner>();
  if (!UpdateRTT(target.get(), format, width, height, flags, samples, is_multisampleEXT)) return nullptr;
  return target.release();
}

bool GLRenderTargetFactory::UpdateRTT(GLRenderTargetInner* target, int format, int width, int height, int flags,
                                      int samples, bool is_multisampleEXT) {
  if (!target) return false;
  GLRenderTargetCache& cache = *target->cache;
  const bool made = samples < 2 ? cache.CreateRTT2(format, width, height, flags)
                                : cache.CreateRTT3(format, width, height, flags, samples, is_multisampleEXT);
  if (!made) return false;
  target->width = cache.width;
  target->height = cache.height;
  target->format = cache.format;
  // Read from the cache because the request may have been cut: asking for 16 where the limit is 8
  // stores 8, and asking for 1 stores 0.
  target->samples = cache.samples;
  target->is_multisampleEXT = cache.is_multisampleEXT;
  const cacheInfo* entry = cache.getCurrentCache();
  target->fbo = entry->fbo;
  target->tex = entry->tex;
  target->rboDepth = entry->rbo;
  target->texDepth = entry->texDepth;
  target->released = false;
  return true;
}

GLRenderTargetInner* GLRenderTargetFactory::CreateRTTWithFilterType(int width, int height, bool enableDepth,
                                                                    int format, int filterType) {
  auto target = std::make_unique<GLRenderTargetInner>();
  if (!UpdateRTTWithFilterType(target.get(), width, height, enableDepth, format, filterType)) return nullptr;
  return target.release();
}

bool GLRenderTargetFactory::UpdateRTTWithFilterType(GLRenderTargetInner* target, int width, int height,
                                                    bool enableDepth, int format, int filterType) {
  if (!target) return false;
  GLRenderTargetCache& cache = *target->cache;
  if (!cache.CreateRTT1(width, height, enableDepth, format, filterType)) return false;
  target->width = cache.width;
  target->height = cache.height;
  target->format = cache.format;
  const cacheInfo* entry = cache.getCurrentCache();
  target->fbo = entry->fbo;
  target->tex = entry->tex;
  target->released = false;
  return true;
}

GLRenderTargetOutter* GLRenderTargetFactory::CopyOutterRTT(int fbo, int width, int height, int tex) {
  // The caller owns the wrapper but not what it names. format and samples keep their defaults,
  // whatever the wrapped framebuffer really has.
  auto* target = new GLRenderTargetOutter();
  target->fbo = static_cast<uint32_t>(fbo);
  target->tex = static_cast<uint32_t>(tex);
  target->width = width;
  target->height = height;
  return target;
}
