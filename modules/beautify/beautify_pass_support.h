// What the image-beautify passes share: size checks, the frame's texture names on "Vantelisk" and
// in the context, the unit quad, techniques cached by digest, a local save of the framebuffer and
// viewport, and the copy that keeps a pass from sampling the target it draws into.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "duktape.h"

class DukValue;
class GLRenderTarget;
class GLTechnique;

namespace kelo::beautify {

// 1..GL_MAX_TEXTURE_SIZE (and the viewport limit) on both sides; otherwise logs who refused it.
bool SizeAllowed(const char* who, int width, int height);
// A scaled or script-given size truncated toward zero; -1 for NaN, infinities and values
// outside the int range, so that the size check refuses them.
int TruncatedSize(double value);

// "g_rtt_context", "g_rtt_context2" and "g_rtt_context3" at the frame size; false when one of
// them is missing afterwards.
bool EnsureFrameTargets(int width, int height);
// A plain RGBA8 target of the pass (flags 0, one sample) at width x height; null when it could
// not be made.
std::shared_ptr<GLRenderTarget> WorkingTarget(const std::string& name, int width, int height);
// The target registered under name when it has a framebuffer and a colour texture; else null.
std::shared_ptr<GLRenderTarget> ColourTarget(const std::string& name);

// The texture to sample in place of input while drawing into target: input itself, or, when it
// is the target's own colour texture, a copy of it (GL leaves such a read undefined). The copy
// leaves its scratch target bound; callers bind their target and viewport after this.
uint32_t UnaliasedInput(uint32_t input, const GLRenderTarget& target);

// read(ctx) with object[name] on the top of the engine stack, under a protected call (a getter may
// throw: DukErrorException); nothing for a value that is not an object.
void ReadProperty(const DukValue& object, const char* name, const std::function<void(duk_context*)>& read);

// "Vantelisk.m_texid_raw_input" (unsigned) and "m_texid_raw_input_is_external" (int); 0 when
// the global or the value is missing.
uint32_t RawInputTexture();
int RawInputIsExternal();
// "Vantelisk.m_is_bgra", the input's pixel-order code; 0 when missing.
int InputPixelOrder();
// The raw input becomes texture, a plain 2D texture: "m_texid_raw_input" and
// "m_texid_raw_input_is_external" = 0 on "Vantelisk", with context also in the context's fields.
void PublishRawInput(uint32_t texture, bool context);
// "m_texid_raw_input_is_rgba" = 1.
void PublishRgbaFlag();
// "m_texid_beautified" and the context's beautified texture name; with stScale also
// "m_image_beautified_st_scale" = 1.0.
void PublishBeautified(uint32_t texture, bool stScale);

// "g_beauty_vbo": the unit square (0,0) (1,0) (1,1) (0,1), made on first use.
uint32_t BeautyQuad();
// The name prefix + SHA-1(text); the digests of recent texts are kept, so a warm frame neither
// hashes nor allocates. The reference lasts until the next call.
const std::string& DigestName(const char* prefix, const std::string& text);
// The technique stored under name when the library built it from input (the texts it is to be
// given, as the caller describes them), else a new empty one in its place; created tells whether
// it was made now, for the caller to give it those texts.
std::shared_ptr<GLTechnique>& TechniqueNamed(const std::string& name, std::string_view input,
                                             bool* created = nullptr);
// What a pass's technique is built from: the caller's key when one is given, and both texts. The
// reference lasts until the next call.
const std::string& PassInput(const std::string* key, const std::string& vertex, const std::string& fragment);
// The technique of a pass role (the name prefix) over a vertex and a fragment body, named by the
// role, the caller's key when one is given and both texts, so that another item's shaders under
// the same key get a programme of their own; made with its varyings when missing.
GLTechnique& PassTechnique(const char* role, const std::string* key, const std::string& vertex,
                           const std::string& fragment, std::initializer_list<const char*> varyings = {});
// The name PassTechnique keeps that technique under.
const std::string& PassTechniqueName(const char* role, const std::string* key, const std::string& vertex,
                                     const std::string& fragment);
// An error line for a pass whose draw failed and published nothing. known: the failure was told
// of before (a technique whose build had already failed when the call began), so nothing is
// logged again every frame.
void ReportFailedDraw(const char* pass, bool known);

void DisableBlendAndDepth();

// The 2 x 3 affine matrix m (row by row, six floats) as a column-major 4 x 4 matrix.
void AffineToModelMatrix(const float* m, std::vector<float>& out);

// The bound framebuffer (with the current target) and the viewport, put back when the scope
// ends, also on an exception. Local, so a caller's own save of GLState's slots stays intact.
class BindingScope {
 public:
  BindingScope();
  ~BindingScope();
  BindingScope(const BindingScope&) = delete;
  BindingScope& operator=(const BindingScope&) = delete;

 private:
  GLRenderTarget* current_;
  int fbo_ = 0;
  int viewport_[4] = {0, 0, 0, 0};
};

// Named stage timers that follow one another: Next stops the running one and starts the next;
// the last one stops with the scope.
class StageTimers {
 public:
  explicit StageTimers(const char* first);
  ~StageTimers();
  StageTimers(const StageTimers&) = delete;
  StageTimers& operator=(const StageTimers&) = delete;
  void Next(const char* name);

 private:
  const char* running_;
};

}  // namespace kelo::beautify
