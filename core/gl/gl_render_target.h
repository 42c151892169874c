// Render targets: owning targets over their own configuration cache, wrappers of framebuffers
// made elsewhere, the current target, and the factory that creates and resizes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class GLRenderTargetCache;

class GLRenderTarget {
 public:
  GLRenderTarget() = default;
  virtual ~GLRenderTarget();
  GLRenderTarget(const GLRenderTarget&) = delete;
  GLRenderTarget& operator=(const GLRenderTarget&) = delete;

  virtual bool ReleaseGLResource() { return false; }
  virtual bool SaveToPath(std::string) { return false; }
  virtual bool LoadFromPath(std::string) { return false; }
  virtual void printCacheInfo() {}

  // Binds the framebuffer and makes the target that owns it current.
  void bind();
  // Binds the framebuffer only; the current target stays.
  void bindonly();
  // The same for an item's script: what the library had handed goes back to the next item
  // (core/gl/gl_handed_target.h).
  void bindFromScript();
  void bindonlyFromScript();
  // The target the context registered for fbo becomes current; an unknown name changes nothing.
  static void updateCurRtt(unsigned int fbo);

  std::string GetInfo() const;
  void SetName(const std::string& value) { name = value; }
  std::string GetName() const { return name; }
  uint32_t getTex() const { return tex; }
  uint32_t getFBO() const { return fbo; }
  uint32_t getTexDepth() const { return texDepth; }
  uint32_t getRboDepth() const { return rboDepth; }

  int width = 0;
  int height = 0;
  int format = 0x8058;  // GL_RGBA8
  int samples = 0;
  bool is_multisampleEXT = false;
  std::string name;
  uint32_t fbo = 0;
  uint32_t tex = 0;  // 0 for a multisampled target
  uint32_t texDepth = 0;
  uint32_t rboDepth = 0;

  // Not owning; cleared when the target it names is destroyed.
  static GLRenderTarget* CurRtt;
};

// Owns its GL objects through its own cache.
class GLRenderTargetInner : public GLRenderTarget {
 public:
  GLRenderTargetInner();
  ~GLRenderTargetInner() override;

  // Frees every configuration; the size and format stay so the target can come back.
  bool ReleaseGLResource() override;
  // The colour buffer as a raw pixel file (bottom row first, no header).
  bool SaveToPath(std::string path) override;
  // A plain configuration of the stored format, filled from a pixel file of exactly this size.
  bool LoadFromPath(std::string path) override;
  void printCacheInfo() override;

  std::shared_ptr<GLRenderTargetCache> cache;
  bool released = false;
};

// Wraps a framebuffer and colour texture owned by someone else; deletes nothing.
class GLRenderTargetOutter : public GLRenderTarget {};

// A size the context cannot hold (a side of 0 or less, or above GL_MAX_TEXTURE_SIZE) is refused
// with a log line before any GL call: the creators give null, the updaters false and leave the
// target as it was.
class GLRenderTargetFactory {
 public:
  static GLRenderTargetInner* CreateRTT(int format, int width, int height, int flags, int samples,
                                        bool is_multisampleEXT);
  static bool UpdateRTT(GLRenderTargetInner* target, int format, int width, int height, int flags, int samples,
                        bool is_multisampleEXT);
  static GLRenderTargetInner* CreateRTTWithFilterType(int width, int height, bool enableDepth, int format,
                                                      int filterType);
  static bool UpdateRTTWithFilterType(GLRenderTargetInner* target, int width, int height, bool enableDepth,
                                      int format, int filterType);
  static GLRenderTargetOutter* CopyOutterRTT(int fbo, int width, int height, int tex);
};
