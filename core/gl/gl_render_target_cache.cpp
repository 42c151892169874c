/*
 * Builds framebuffers with their colour and depth storage on request and keeps them in a map under
 * a text key made from the request. A create call checks the size, finds or adds the entry, builds
 * it while its fbo is still 0, then publishes size and format in the public fields that render
 * targets copy. current points at an entry of the map and currentKey names it, so the two have to
 * move together. The map entries own the GL names, and Release deletes them unless IS_SAFE_RELEASE
 * holds, so entries must be dropped with the right GL context current.
 */
#include "core/gl/gl_render_target_cache.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_create_texture.h"
#include "core/gl/gl_texture_size.h"
#include "utils/log.h"

namespace {

// Keys are decimal numbers joined by "_", formatted without touching the heap.
class Key {
 public:
  // The fold runs Append from left to right, passing on the write position: Key(64, 32, 1) gives
  // 64_32_1. A long long takes at most 20 characters, so the five values of the longest key here
  // need at most 104 of the 128 bytes.
  template <typename... Args>
  explicit Key(Args... values) {
    char* out = buf_;
    bool first = true;
    ((out = Append(out, values, first)), ...);
    size_ = static_cast<size_t>(out - buf_);
  }
  // Points into buf_, so it is valid while the Key lives. The create calls pass it on within the
  // expression that makes the Key, and findonecache copies the text it keeps.
  std::string_view view() const { return {buf_, size_}; }

 private:
  char* Append(char* out, long long value, bool& first) {
    if (!first) *out++ = '_';
    first = false;
    return fmt::format_to_n(out, static_cast<size_t>(buf_ + sizeof(buf_) - out), "{}", value).out;
  }
  char buf_[128];
  size_t size_ = 0;
};

// Called for its side effect: reading the error also resets it, so a later check reports what
// happened after this point.
void ClearGLError() { glGetError(); }

// Looks at the framebuffer bound now, so it must run before the binding is put back. An incomplete
// framebuffer is logged and recorded but not undone: the entry stays and the create call still
// returns true.
void CheckComplete(bool asError, const char* who) {
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return;
  if (asError) {
    KLOGE(LOG_MODULE_PIPE, "{}: Framebuffer is not complete!!!", who);
  } else {
    KLOGI(LOG_MODULE_PIPE, "ERROR::FRAMEBUFFER:: Framebuffer is not complete!\n");
  }
  // glCheckFramebufferStatus reports incompleteness through its result and raises no GL error for
  // it, so the error is recorded by hand.
  kelo::RecordGLError(GL_INVALID_FRAMEBUFFER_OPERATION);
}

// Framebuffer and renderbuffer bindings put back after a build.
class BindingScope {
 public:
  BindingScope() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo_);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &rbo_);
  }
  ~BindingScope() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo_));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(rbo_));
  }
  BindingScope(const BindingScope&) = delete;
  BindingScope& operator=(const BindingScope&) = delete;

 private:
  GLint fbo_ = 0, rbo_ = 0;
};

}  // namespace

uint32_t glCreateFramebuffer() {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  return fbo;
}

GLRenderTargetCache::~GLRenderTargetCache() {
  KLOGD(LOG_MODULE_PIPE, "GLRenderTargetCache::~GLRenderTargetCache");
  // cleanCache skips the entry named by currentKey. With the key emptied, the current
  // configuration is freed as well, since the create calls make no empty key.
  currentKey.clear();
  current = nullptr;
  cleanCache();
}

int GLRenderTargetCache::MaxSamples() {
  // The loader leaves this pointer null when the context lacks the function; GL_MAX_SAMPLES may
  // then be unknown too, so it is not queried. CreateRTT3 takes the 0 as a sign to build a plain
  // target.
  if (!glad_glRenderbufferStorageMultisample) return 0;
  GLint max = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max);
  return max;
}

// A new entry comes back with fbo 0, which tells the caller to build it. The caller must also
// store the result in current, as this sets just currentKey.
cacheInfo* GLRenderTargetCache::findonecache(std::string_view key) {
  auto it = caches.find(key);
  if (it == caches.end()) it = caches.emplace(std::string(key), std::make_shared<cacheInfo>()).first;
  // Set before the cleanup below, which would otherwise free the entry being returned.
  currentKey.assign(key);
  // The cacheInfo sits on the heap behind a shared_ptr, so the pointer survives a rehash of the
  // map and ends when the entry is erased.
  cacheInfo* entry = it->second.get();
  // With caching off, one configuration survives: asking for 256x256 after 128x128 frees the
  // smaller one here, before the larger is built.
  if (!kelo::RttCacheEnabled()) cleanCache();
  return entry;
}

void GLRenderTargetCache::Release(cacheInfo& entry) const {
  KLOGD(LOG_MODULE_PIPE, "RenderTarget release,tex:{},rbo:{},fbo:{},rbo_ms:{}", entry.tex, entry.rbo, entry.fbo,
        entry.rbo_ms);
  if (IS_SAFE_RELEASE) return;
  // A name of 0 marks a part this configuration was built without, such as tex in a multisampled
  // one.
  if (entry.tex) glDeleteTextures(1, &entry.tex);
  if (entry.texDepth) glDeleteTextures(1, &entry.texDepth);
  if (entry.rbo) glDeleteRenderbuffers(1, &entry.rbo);
  if (entry.fbo) glDeleteFramebuffers(1, &entry.fbo);
  if (entry.rbo_ms) glDeleteRenderbuffers(1, &entry.rbo_ms);
}

// The entry under currentKey is kept because current, and the names copied into the render target,
// still refer to it.
void GLRenderTargetCache::cleanCache() {
  for (auto it = caches.begin(); it != caches.end();) {
    if (it->first == currentKey) {
      ++it;
      continue;
    }
    Release(*it->second);
    it = caches.erase(it);
  }
}

void GLRenderTargetCache::cleanCurrentCacheGLResource() {
  auto it = caches.find(std::string_view(currentKey));
  if (it != caches.end()) {
    Release(*it->second);
    caches.erase(it);
  }
  // currentKey keeps its text, which does no harm: the next request for it finds no entry, adds
  // one with fbo 0 and builds it again. Until then getCurrentCache() returns null.
  current = nullptr;
}

void GLRenderTargetCache::printCacheInfo() const {
  KLOGD(LOG_MODULE_PIPE, "current key: {} w: {} h: {}  fbo {} tex {}", currentKey, width, height,
        current ? current->fbo : 0u, current ? current->tex : 0u);
  for (const auto& [key, entry] : caches) {
    KLOGD(LOG_MODULE_PIPE, "key: {}  fbo: {} tex: {}", key, entry->fbo, entry->tex);
  }
  KLOGD(LOG_MODULE_PIPE, "print cache info --------------------------");
}

bool GLRenderTargetCache::CreateRTT1(int w, int h, bool enableDepth, int fmt, int filterType) {
  KLOGD(LOG_MODULE_PIPE, "CreateRTT1 (width={}, height={}, enalbeDepth={}, format={}, filterType={})", w, h,
        enableDepth, fmt, filterType);
  if (!kelo::RenderTargetSizeFits("CreateRTT1", w, h)) return false;
  // Every parameter that shapes the configuration is in the key, so a request never gets a
  // configuration without the depth buffer or format it asked for.
  current = findonecache(Key(w, h, enableDepth ? 1 : 0, fmt, filterType).view());
  if (current->fbo == 0) BuildRTT1(w, h, enableDepth, fmt, filterType);
  createdFormat = current->format;
  width = w;
  height = h;
  format = fmt;
  samples = 0;
  is_multisampleEXT = false;
  return true;
}

void GLRenderTargetCache::BuildRTT1(int w, int h, bool enableDepth, int fmt, int filterType) {
  current->format = fmt;
  glGenFramebuffers(1, &current->fbo);
  glGenTextures(1, &current->tex);
  glBindFramebuffer(GL_FRAMEBUFFER, current->fbo);
  glBindTexture(GL_TEXTURE_2D, current->tex);
  // GL_RGB16F is the one format given its own storage here; other values get an RGBA texture of
  // unsigned bytes.
  if (fmt == GL_RGB16F) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, w, h, 0, GL_RGB, GL_HALF_FLOAT, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  // One value serves both filters, so it has to be GL_NEAREST or GL_LINEAR. Magnification accepts
  // nothing else, and with level 0 alone a mipmap minification filter would leave the texture
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterType);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterType);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, current->tex, 0);
  if (enableDepth) {
    glGenRenderbuffers(1, &current->rbo);
    glBindRenderbuffer(GL_RENDERBUFFER, current->rbo);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, current->rbo);
  }
  CheckComplete(false, "CreateRTT1");
  ClearGLError();
  // Unlike the other two builders, this one does not restore the earlier bindings: framebuffer 0
  // is bound afterwards, so a caller in the middle of drawing must bind its own again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  KLOGD(LOG_MODULE_PIPE, "GLRenderTarget ctor end fbo:{} w:{} h:{}", current->fbo, w, h);
}

bool GLRenderTargetCache::CreateRTT2(int fmt, int w, int h, int flags) {
  KLOGD(LOG_MODULE_PIPE, "CreateRTT2(format={}, w0={}, h0={}, flags={})", fmt, w, h, flags);
  if (!kelo::RenderTargetSizeFits("CreateRTT2", w, h)) return false;
  current = findonecache(Key(fmt, w, h, flags).view());
  if (current->fbo != 0) {
    KLOGD(LOG_MODULE_PIPE, "CreateRTT2 find one cache");
  } else {
    BuildRTT2(fmt, w, h, flags);
  }
  // createdFormat is what was built, format what was asked. If GL_RGBA16F is refused and falls
  // back, format stays GL_RGBA16F while createdFormat is GL_RGBA, and the pixel file code chooses
  // its layout by the latter. The entry remembers the format, so a later cache hit gives the same
  // answer.
  createdFormat = current->format;
  width = w;
  height = h;
  format = fmt;
  samples = 0;
  is_multisampleEXT = false;
  return true;
}

// Colour and depth are each tried in the wanted format and, after a GL error, once more in a
// plainer one. RTT_FLAG_DEPTH_TEXTURE counts only together with RTT_FLAG_DEPTH: flags 0x02 give a
// depth renderbuffer, 0x06 a depth texture, and 0x04 alone no depth.
void GLRenderTargetCache::BuildRTT2(int fmt, int w, int h, int flags) {
  current->format = fmt;
  ClearGLError();
  // Its destructor runs after the completeness check at the end, so that check still sees the new
  // framebuffer while the caller gets the old bindings back.
  BindingScope bindings;
  glGenFramebuffers(1, &current->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, current->fbo);

  if (!(flags & RTT_FLAG_NO_COLOR)) {
    const int filter = (flags & RTT_FLAG_NEAREST) ? GL_NEAREST : GL_LINEAR;
    const int wrap = (flags & RTT_FLAG_CLAMP_TO_BORDER) ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
    current->tex = glCreateTexture(fmt, w, h, filter, wrap, wrap, nullptr);
    if (glGetError() != GL_NO_ERROR || current->tex == 0) {
      KLOGE(LOG_MODULE_PIPE, "{}: create texture failed!!!", "CreateRTT2");
      // The failed texture is deleted before its name is overwritten, or nothing could free it
      // later. The retry uses linear filtering and edge clamping whatever the flags asked.
      if (current->tex) glDeleteTextures(1, &current->tex);
      current->tex = glCreateTexture(GL_RGBA, w, h, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, nullptr);
      current->format = GL_RGBA;
    }
    if (flags & RTT_FLAG_MIPMAP) {
      glBindTexture(GL_TEXTURE_2D, current->tex);
      // This allocates the smaller levels while the texture has no content yet. Drawing into level
      // 0 later does not refresh them, so they must be generated again before they are sampled.
      glGenerateMipmap(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, current->tex, 0);
  } else if (glad_glDrawBuffer && glad_glReadBuffer) {
    // A depth-only framebuffer draws and reads no colour.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }

  if ((flags & RTT_FLAG_DEPTH) && !(flags & RTT_FLAG_DEPTH_TEXTURE)) {
    glGenRenderbuffers(1, &current->rbo);
    glBindRenderbuffer(GL_RENDERBUFFER, current->rbo);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, current->rbo);
    if (glGetError() != GL_NO_ERROR) {
      KLOGW(LOG_MODULE_PIPE, "{}: Roll back to GL_DEPTH_COMPONENT16!!!", "CreateRTT2");
      // The same renderbuffer gets new storage. The 16-bit format has no stencil, so it goes to
      // the depth attachment point, and stencil tests cannot rely on this target.
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, current->rbo);
    }
  } else if (flags & RTT_FLAG_DEPTH) {
    current->texDepth = glCreateTexture(GL_DEPTH_COMPONENT24, w, h, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, current->texDepth, 0);
    // Covers both the creation and the attachment above, since either can raise the error.
    if (glGetError() != GL_NO_ERROR || current->texDepth == 0) {
      KLOGE(LOG_MODULE_PIPE, "{}: create texture failed!!!", "CreateRTT2");
      if (current->texDepth) glDeleteTextures(1, &current->texDepth);
      current->texDepth =
          glCreateTexture(GL_DEPTH_COMPONENT16, w, h, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, nullptr);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, current->texDepth, 0);
    }
    glBindTexture(GL_TEXTURE_2D, current->texDepth);
    // Makes the texture a shadow map: a shadow sampler returns the result of reference <= stored
    // depth, so 0.4 against a stored 0.5 passes. Shaders must read it through such a sampler,
    // because an ordinary one gives undefined values while comparison is on.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  CheckComplete(true, "CreateRTT2");
  KLOGD(LOG_MODULE_PIPE, "GLRenderTarget ctor end fbo:{} tex:{} w:{} h:{}", current->fbo, current->tex, w, h);
}

bool GLRenderTargetCache::CreateRTT3(int fmt, int w, int h, int flags, int requested, bool multisampleEXT) {
  KLOGD(LOG_MODULE_PIPE,
        "CreateRtt3(format={}, w0={}, h0={}, flags={}, samples0={},is_multisampleEXT0 = {})", fmt, w, h, flags,
        requested, multisampleEXT);
  if (!kelo::RenderTargetSizeFits("CreateRtt3", w, h)) return false;
  // The count is cut before it enters the key, so on a context with a limit of 4, requests for 8
  // and for 4 share one configuration.
  const int count = std::min(requested, MaxSamples());
  if (count < 2) {
    // No multisampled renderbuffers here (a GL 2 context): a plain target stands in.
    KLOGD(LOG_MODULE_PIPE, "CreateRtt3: {} samples not available, single-sampled", requested);
    // Just the depth bit is passed on: flags 0x06 become 0x02, which gives a depth renderbuffer,
    // the same kind of depth the multisampled build makes.
    return CreateRTT2(fmt, w, h, flags & RTT_FLAG_DEPTH);
  }
  current = findonecache(Key(fmt, w, h, flags, count).view());
  if (current->fbo == 0) BuildRTT3(fmt, w, h, flags, count);
  createdFormat = current->format;
  width = w;
  height = h;
  format = fmt;
  samples = count;
  // Stored for the render target to copy. No build step reads it, which is why it is absent from
  // the key.
  is_multisampleEXT = multisampleEXT;
  return true;
}

// Colour goes into a renderbuffer, not a texture, so tex stays 0 and the picture must be blitted
// to a plain target before it can be sampled. The caller guarantees a count of at least 2 and
// within the context's limit.
void GLRenderTargetCache::BuildRTT3(int fmt, int w, int h, int flags, int count) {
  current->format = fmt;
  // A stale error would otherwise be taken for a refused storage below.
  ClearGLError();
  BindingScope bindings;
  glGenFramebuffers(1, &current->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, current->fbo);
  glGenRenderbuffers(1, &current->rbo_ms);
  glBindRenderbuffer(GL_RENDERBUFFER, current->rbo_ms);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, fmt, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, current->rbo_ms);
  if (glGetError() != GL_NO_ERROR) {
    KLOGE(LOG_MODULE_PIPE, "create texture failed!!!");
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, current->rbo_ms);
    current->format = GL_RGBA8;
  }
  if (flags & RTT_FLAG_DEPTH) {
    glGenRenderbuffers(1, &current->rbo);
    glBindRenderbuffer(GL_RENDERBUFFER, current->rbo);
    // Depth takes the same count as colour, here and in the fallback; attachments with different
    // sample counts make a framebuffer incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, current->rbo);
    if (glGetError() != GL_NO_ERROR) {
      KLOGE(LOG_MODULE_PIPE, "Roll back to depth16, glRenderbufferStorage\n");
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_DEPTH_COMPONENT16, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, current->rbo);
    }
  }
  CheckComplete(false, "CreateRtt3");
}
