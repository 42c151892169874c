// Framebuffer configurations of one owning render target, built on request and kept by key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

enum RTTFlag : uint32_t {
  RTT_FLAG_MIPMAP = 0x01,
  RTT_FLAG_DEPTH = 0x02,
  RTT_FLAG_DEPTH_TEXTURE = 0x04,
  RTT_FLAG_NO_COLOR = 0x08,
  RTT_FLAG_NEAREST = 0x10,
  RTT_FLAG_CLAMP_TO_BORDER = 0x20,
};

// One configuration's GL names; fbo 0 means not built yet.
struct cacheInfo {
  uint32_t tex = 0;
  uint32_t texDepth = 0;
  uint32_t rbo = 0;
  uint32_t fbo = 0;
  uint32_t rbo_ms = 0;
  int32_t format = 0;  // internal format the configuration was built with
};

class GLRenderTargetCache {
 public:
  GLRenderTargetCache() = default;
  ~GLRenderTargetCache();
  GLRenderTargetCache(const GLRenderTargetCache&) = delete;
  GLRenderTargetCache& operator=(const GLRenderTargetCache&) = delete;

  // Each makes the requested configuration current, building it when its entry is new. A size
  // the context cannot hold is refused before any GL call (false, logged) and the current
  // configuration stays.
  bool CreateRTT1(int width, int height, bool enableDepth, int format, int filterType);
  bool CreateRTT2(int format, int width, int height, int flags);
  bool CreateRTT3(int format, int width, int height, int flags, int samples, bool is_multisampleEXT);

  // The entry for key (added empty when missing) becomes current; unless the context keeps
  // every configuration, all other entries are freed.
  cacheInfo* findonecache(std::string_view key);
  cacheInfo* getCurrentCache() const { return current; }
  void cleanCache();
  void cleanCurrentCacheGLResource();
  void printCacheInfo() const;

  // Largest sample count a multisampled renderbuffer may have on the current context; 0 when
  // the context has no multisampled renderbuffers.
  static int MaxSamples();

  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using CacheMap = std::unordered_map<std::string, std::shared_ptr<cacheInfo>, KeyHash, std::equal_to<>>;

  int width = 0;
  int height = 0;
  int format = 0x8058;  // GL_RGBA8
  int samples = 0;
  bool is_multisampleEXT = false;
  int createdFormat = 0;  // internal format of the current configuration when it was built
  cacheInfo* current = nullptr;
  std::string currentKey;
  CacheMap caches;

 private:
  void Release(cacheInfo& entry) const;
  void BuildRTT1(int width, int height, bool enableDepth, int format, int filterType);
  void BuildRTT2(int format, int width, int height, int flags);
  void BuildRTT3(int format, int width, int height, int flags, int samples);
};

// One framebuffer name from glGenFramebuffers; nothing is bound.
uint32_t glCreateFramebuffer();
