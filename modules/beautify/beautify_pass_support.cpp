/*
 * Gives the beautify passes their common ground: size checks, named targets, protected access to
 * the script's Vantelisk values, a technique cache and scopes that restore state. A technique
 * request turns its role and texts into a digest name, finds the slot in g_context.m_techniques
 * and sets shaders only when that slot was not built from the same input. Some functions return
 * references to static or cached storage, so use or copy such a result before later calls replace
 * it.
 */
#include "modules/beautify/beautify_pass_support.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_blit_copy.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/webgl/native_gl_gate.h"
#include "script/duk_value.h"
#include "script/dukglue/detail_errors.h"
#include "script/own_properties.h"
#include "script/script_budget.h"
#include "script/script_realm.h"
#include "utils/kept_key.h"
#include "utils/log.h"
#include "utils/sha1.h"
#include "vivazur.h"

namespace kelo::beautify {

namespace {

constexpr char kInputCopy[] = "g_beautify_input_copy";
constexpr float kUnitQuad[8] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};

}  // namespace

bool SizeAllowed(const char* who, int width, int height) {
  GLint maxTexture = 0, maxViewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
  // A limit left at 0 by a query that wrote nothing counts as unknown and refuses no positive
  // size; otherwise a limit of 4096 admits 1 to 4096.
  auto fits = [](int v, GLint limit) { return v >= 1 && (limit <= 0 || v <= limit); };
  if (fits(width, maxTexture) && fits(height, maxTexture) && fits(width, maxViewport[0]) &&
      fits(height, maxViewport[1]))
    return true;
  KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: size {}x{} refused", who, width, height);
  return false;
}

// Maps NaN, infinities and values outside int to -1, which SizeAllowed refuses, because casting
// such a double to int is undefined. 719.9 gives 719, and 0.4 gives 0, which is refused there too.
int TruncatedSize(double value) {
  if (!std::isfinite(value)) return -1;
  const double t = std::trunc(value);
  if (t < double(INT_MIN) || t > double(INT_MAX)) return -1;
  return static_cast<int>(t);
}

bool EnsureFrameTargets(int width, int height) {
  KeloContext& c = g_context;
  c.SetRTTContext(width, height, 0, false);
  c.SetPingPongContext(width, height);
  static const auto& kNames = *new std::array<std::string, 3>{"g_rtt_context", "g_rtt_context2", "g_rtt_context3"};
  for (const std::string& name : kNames)
    if (!c.QueryRtt(name)) {
      KLOGE(LOG_MODULE_KELO_BEAUTY, "frame target {} missing", name);
      return false;
    }
  return true;
}

std::shared_ptr<GLRenderTarget> WorkingTarget(const std::string& name, int width, int height) {
  std::shared_ptr<GLRenderTarget> target = g_context.CheckAndCreateRTT(name, width, height, 0, 0, false, GL_RGBA8);
  if (target && target->getFBO() != 0 && target->getTex() != 0) return target;
  KLOGE(LOG_MODULE_KELO_BEAUTY, "target {} at {}x{} not made", name, width, height);
  return nullptr;
}

std::shared_ptr<GLRenderTarget> ColourTarget(const std::string& name) {
  std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt(name);
  if (target && target->getFBO() != 0 && target->getTex() != 0) return target;
  return nullptr;
}

// OpenGL leaves sampling a texture undefined while it is attached to the framebuffer being drawn,
// so such an input is swapped for a copy. Binding and viewport are not restored: the caller must
// bind its target afterwards. The copy target is shared, so a second aliased input overwrites the
// first. 0 means no input or no copy.
uint32_t UnaliasedInput(uint32_t input, const GLRenderTarget& target) {
  if (input == 0 || input != target.getTex()) return input;
  static const std::string& kName = kelo::KeptText(kInputCopy);
  std::shared_ptr<GLRenderTarget> copy = WorkingTarget(kName, target.width, target.height);
  if (!copy) return 0;
  KLOGD(LOG_MODULE_KELO_BEAUTY, "input {} is the texture of {}: drawn from a copy", input, target.GetName());
  copy->bind();
  glViewport(0, 0, target.width, target.height);
  if (!kelo::BlitInPlaceOfCopyDraw(target, *copy)) g_context.CopyTex(input, 0, 0, 0);
  return copy->getTex();
}

namespace {

// Vantelisk[name] through convert when the global is an object and the value is neither
// undefined nor null; 0 otherwise. Read under a protected call: a script getter may throw.
template <class T, class Convert>
T GlobalValue(const char* name, Convert convert) {
  // Assigned again only once convert has returned, so a getter that throws leaves the 0.
  T value = 0;
  duk_context* ctx = g_context.m_jscontext.get();
  if (!ctx) return value;
  dukglue::detail::safe_run(ctx, 0, 0, [&](duk_context* c, duk_idx_t) -> duk_ret_t {
    PushRealmGlobal(c, "Vantelisk");
    if (duk_is_object(c, -1)) {
      duk_get_prop_string(c, -1, name);
      if (!duk_is_null_or_undefined(c, -1)) value = convert(c);
    }
    return 0;
  });
  return value;
}

void SetGlobal(const char* name, double value) {
  if (!g_context.m_jscontext.get()) return;
  PublishEverywhere(name, value);
}

}  // namespace

// read finds the property on top of the stack, undefined when absent. It is not called for a
// non-object or after a throwing getter, so the caller's variable should hold its default
// beforehand.
void ReadProperty(const DukValue& object, const char* name, const std::function<void(duk_context*)>& read) {
  if (!object.is_object() || !object.context()) return;
  object.push();
  dukglue::detail::safe_run(object.context(), 1, 0, [&](duk_context* c, duk_idx_t at) -> duk_ret_t {
    duk_get_prop_string(c, at, name);
    read(c);
    return 0;
  });
}

uint32_t RawInputTexture() {
  return GlobalValue<uint32_t>("m_texid_raw_input", [](duk_context* c) { return duk_to_uint32(c, -1); });
}

int RawInputIsExternal() {
  return GlobalValue<int>("m_texid_raw_input_is_external", [](duk_context* c) { return int(duk_to_int32(c, -1)); });
}

int InputPixelOrder() {
  return GlobalValue<int>("m_is_bgra", [](duk_context* c) { return int(duk_to_int32(c, -1)); });
}

// With context false only the script globals change and g_context keeps its former input. The
// external flag is cleared with the texture so that the two stay a matching pair.
void PublishRawInput(uint32_t texture, bool context) {
  SetGlobal("m_texid_raw_input", double(texture));
  SetGlobal("m_texid_raw_input_is_external", 0.0);
  if (!context) return;
  g_context.m_texid_raw_input = texture;
  g_context.m_texid_raw_input_is_external = false;
}

void PublishBeautified(uint32_t texture, bool stScale) {
  if (kelo::webgl::RefusedForCaller()) return;  // what it drew was never drawn
  SetGlobal("m_texid_beautified", double(texture));
  g_context.m_texid_beautified = texture;
  if (stScale) SetGlobal("m_image_beautified_st_scale", 1.0);
}

void PublishRgbaFlag() {
  if (!kelo::webgl::RefusedForCaller()) SetGlobal("m_texid_raw_input_is_rgba", 1.0);
}

uint32_t BeautyQuad() {
  static const std::string& kName = kelo::KeptText("g_beauty_vbo");
  uint32_t& vbo = g_context.m_vbos[kName];
  if (vbo == 0) vbo = GLBuffer::createArrayBuffer(kUnitQuad, sizeof(kUnitQuad), GL_STATIC_DRAW);
  return vbo;
}

// Compares whole texts with the last 16 entries, so a repeated request skips the SHA-1. Slots are
// reused in turn: after 16 further misses the returned reference holds another text's name. prefix
// is kept as a pointer and must outlive the cache, as a string literal does.
const std::string& DigestName(const char* prefix, const std::string& text) {
  struct Entry {
    const char* prefix = nullptr;
    std::string text;
    std::string name;
  };
  static auto& entries = *new std::array<Entry, 16>();
  static size_t next = 0;
  for (const Entry& e : entries)
    if (e.prefix && std::strcmp(e.prefix, prefix) == 0 && e.text == text) return e.name;
  Entry& e = entries[next];
  next = (next + 1) % entries.size();
  e.prefix = prefix;
  e.text = text;
  e.name.assign(prefix).append(Algorithm::SHA1Digest(text));
  return e.name;
}

// Returns the map's own slot. An entry not built from input is replaced by an empty technique, and
// created tells the caller that its shaders still have to be set.
std::shared_ptr<GLTechnique>& TechniqueNamed(const std::string& name, std::string_view input, bool* created) {
  std::shared_ptr<GLTechnique>& slot = g_context.m_techniques[name];
  const bool make = !BuiltFrom(slot.get(), input);
  if (make) {
    slot = std::make_shared<GLTechnique>();
    slot->builtFrom.emplace(input);
  }
  if (created) *created = make;
  return slot;
}

const std::string& PassInput(const std::string* key, const std::string& vertex, const std::string& fragment) {
  static auto& input = *new std::string();  // its storage serves every call
  input.clear();
  DescribeTexts(input, {key ? std::string_view(*key) : std::string_view(), vertex, fragment});
  return input;
}

const std::string& PassTechniqueName(const char* role, const std::string* key, const std::string& vertex,
                                     const std::string& fragment) {
  static auto& keyText = *new std::string();  // its storage serves every call
  keyText.clear();
  if (key) keyText.append(*key).append("\n###\n");
  keyText.append(fragment).append("\n###\n").append(vertex);
  return DigestName(role, keyText);
}

// The varyings are set only at creation and belong to neither the name nor the input, so calls
// with the same role, key and texts must pass the same list.
GLTechnique& PassTechnique(const char* role, const std::string* key, const std::string& vertex,
                           const std::string& fragment, std::initializer_list<const char*> varyings) {
  bool created = false;
  std::shared_ptr<GLTechnique>& slot =
      TechniqueNamed(PassTechniqueName(role, key, vertex, fragment), PassInput(key, vertex, fragment), &created);
  if (created) {
    slot->SetFragmentShader(fragment);
    slot->SetVertexShader(vertex);
    for (const char* v : varyings) slot->SetVarying(v);
  }
  return *slot;
}

void ReportFailedDraw(const char* pass, bool known) {
  // A draw that did not come because the item's part stopped is said by the stop's line.
  if (!known && !kelo::ScriptBudgetSpent()) KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: draw failed, nothing published", pass);
}

void DisableBlendAndDepth() {
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
}

// Turns two rows of three, x' = m0 x + m1 y + m2 and y' = m3 x + m4 y + m5, into a column-major 4
// x 4 matrix that leaves z alone. {2, 0, 10, 0, 3, 20} puts 10 and 20 in the last column and sends
// (1, 1) to (12, 23).
void AffineToModelMatrix(const float* m, std::vector<float>& out) {
  out.assign({m[0], m[3], 0.f, 0.f, m[1], m[4], 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, m[2], m[5], 0.f, 1.f});
}

BindingScope::BindingScope() : current_(GLRenderTarget::CurRtt) {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
}

// Binds the saved GL name directly, because the framebuffer bound at the start may be one CurRtt
// does not describe, then puts CurRtt back as it was. The target it points to must outlive the
// scope. Blend and depth state are not restored.
BindingScope::~BindingScope() {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo_));
  GLRenderTarget::CurRtt = current_;
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

StageTimers::StageTimers(const char* first) : running_(first) { VKAI_StackTimeProfileStart(running_); }

StageTimers::~StageTimers() { VKAI_StackTimeProfileStop(running_); }

// Stops the running stage before starting the next, so one object's stages never overlap. The name
// is kept as a pointer and must stay valid until that stage is stopped.
void StageTimers::Next(const char* name) {
  VKAI_StackTimeProfileStop(running_);
  running_ = name;
  VKAI_StackTimeProfileStart(running_);
}

}  // namespace kelo::beautify
