// The makeup renderer's functions of "Vantelisk". Each reads its arguments by position (a missing
// one is undefined), converts every one before the renderer is called, and pushes one result; an
// error of a conversion or of the renderer reaches the script as a script error.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/gl/script_gl_checks.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/makeup/makeup.h"
#include "modules/module_initialisers.h"
#include "modules/webgl/native_gl_gate.h"
#include "script/duk_exception.h"
#include "utils/log.h"

namespace {

// Landmark counts of the two layouts and of the old lip polygon's layout.
constexpr size_t kLandmarks239 = 478;
constexpr size_t kLandmarks209 = 418;
constexpr size_t kLandmarks75 = 150;
constexpr size_t kLipFrameValues = 8;

// One call's arguments, read in place on the call's stack.
class Args {
 public:
  explicit Args(duk_context* ctx) : ctx_(ctx), top_(duk_get_top(ctx)) {}

  // A boolean 0 or 1, a number truncated toward zero and saturated to 32 bits (NaN 0), else 0.
  int Int(duk_idx_t i) const { return i < top_ ? kelo::script_args::SaturatedInteger(ctx_, i) : 0; }
  unsigned UInt(duk_idx_t i) const { return static_cast<unsigned>(Int(i)); }
  // A boolean 1.0 or 0.0, a number narrowed to float (NaN 0), else 0.
  float Float(duk_idx_t i) const {
    if (i >= top_) return 0.0f;
    if (duk_is_boolean(ctx_, i)) return duk_get_boolean(ctx_, i) ? 1.0f : 0.0f;
    if (!duk_is_number(ctx_, i)) return 0.0f;
    const double d = duk_get_number(ctx_, i);
    return std::isnan(d) ? 0.0f : static_cast<float>(d);
  }
  std::string String(duk_idx_t i) const { return i < top_ ? kelo::script_args::String(ctx_, i) : std::string(); }
  DukValue Value(duk_idx_t i) const { return i < top_ ? DukValue::copy_from_stack(ctx_, i) : DukValue(); }
  template <typename T>
  std::vector<T> List(duk_idx_t i) const {
    return Value(i).asVector<T>();
  }
  // A texture object's native texture; null for anything else.
  GLTexture* Texture(duk_idx_t i) const { return i < top_ ? ScriptGLTexture(ctx_, i) : nullptr; }
  // A texture number the item may sample (a script error naming `call` for another).
  unsigned TextureName(duk_idx_t i, const char* call) const {
    const unsigned name = UInt(i);
    kelo::NeedScriptTexture(name, call);
    return name;
  }
  bool Undefined(duk_idx_t i) const { return i >= top_ || duk_is_undefined(ctx_, i); }

 private:
  duk_context* ctx_;
  duk_idx_t top_;
};

int PushInt(duk_context* ctx, int value) {
  duk_push_int(ctx, value);
  return 1;
}
int PushUInt(duk_context* ctx, unsigned value) {
  duk_push_uint(ctx, value);
  return 1;
}

int DrawFaceMask(duk_context* ctx, const Args& a) {
  DukValue landmarks = a.Value(0), points = a.Value(1), uv = a.Value(2), indices = a.Value(3);
  const float w = a.Float(4), h = a.Float(5), tw = a.Float(6), th = a.Float(7), mirror = a.Float(8);
  const std::string fs = a.String(9), vs = a.String(10);
  DukValue uniforms = a.Value(11);
  return PushUInt(ctx, CMakeup::Instance()->DrawFaceMask(landmarks, points, uv, indices, w, h, tw, th, mirror, fs, vs,
                                                        uniforms, 0));
}

// Arguments 1 to 11 of both pipelines: w, h, lip, lipPoints, face, eye, brow, browWarp, lensKey,
// anglesKey, lipExtra.
struct PipelineArgs {
  explicit PipelineArgs(const Args& a)
      : w(a.Int(1)), h(a.Int(2)), lip(a.Value(3)), lipPoints(a.Value(4)), face(a.Value(5)), eye(a.Value(6)),
        brow(a.Value(7)), browWarp(a.Float(8)), lens(a.String(9)), angles(a.String(10)), lipExtra(a.Value(11)) {}
  int w, h;
  DukValue lip, lipPoints, face, eye, brow;
  float browWarp;
  std::string lens, angles;
  DukValue lipExtra;
};

// MakeupPipeline(landmarks, ...pipeline arguments...): 0.
int MakeupPipeline(duk_context* ctx, const Args& a) {
  PipelineArgs p(a);
  std::vector<float> landmarks = a.List<float>(0);
  CMakeup::Instance()->MakeupPipeline(std::move(landmarks), p.w, p.h, p.lip, p.lipPoints, p.face, p.eye, p.brow,
                                      p.browWarp, p.lens, p.angles, p.lipExtra);
  return PushInt(ctx, 0);
}

// MakeupPipeline2(landmarks, ...pipeline arguments..., faceExtraPoints): 0.
int MakeupPipeline2(duk_context* ctx, const Args& a) {
  PipelineArgs p(a);
  std::vector<float> extra = a.List<float>(12);
  std::vector<float> landmarks = a.List<float>(0);
  CMakeup::Instance()->MakeupPipeline2(std::move(landmarks), p.w, p.h, p.lip, p.lipPoints, p.face, p.eye, p.brow,
                                       p.browWarp, p.lens, p.angles, p.lipExtra, std::move(extra));
  return PushInt(ctx, 0);
}

int LipMaskInit(duk_context* ctx, const Args& a) {
  const std::vector<int> indices = a.List<int>(0);
  const std::vector<float> uv = a.List<float>(1), uvStandard = a.List<float>(2);
  CMakeup::Instance()->LipMaskInit(indices, uv, uvStandard, a.String(3), a.String(4));
  return PushInt(ctx, 0);
}

int LipMaskGetSize_js(duk_context* ctx, const Args&) { return PushInt(ctx, CMakeup::Instance()->LipMaskGetSize_Native()); }

int LipMaskGetTexture239(duk_context* ctx, const Args& a) {
  if (a.Undefined(0)) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "GetLipMaskTexture: please set landmarks array!!!");
    return PushInt(ctx, 0);
  }
  const std::vector<float> landmarks = a.List<float>(0);
  const unsigned input = a.TextureName(1, "Vantelisk.LipMaskGetTexture2");
  const int w = a.Int(2), h = a.Int(3), twoColour = a.Int(4);
  const std::vector<float> frame = a.List<float>(5);
  GLTexture* mask = a.Texture(6);
  GLTexture* bite = twoColour != 0 ? a.Texture(7) : nullptr;
  const int lipType = a.Int(8), layout = a.Int(9);
  const size_t needed = layout == 1 ? kLandmarks239 : kLandmarks209;
  if (landmarks.size() < needed || frame.size() != kLipFrameValues || !mask || (twoColour != 0 && !bite)) {
    KLOGE(LOG_MODULE_KELO_MAKEUP,
          "LipMaskGetTexture2: {} landmarks (need {}), {} frame values, mask {}, bite mask {}; no lip mask",
          landmarks.size(), needed, frame.size(), mask != nullptr, bite != nullptr);
    return PushInt(ctx, 0);
  }
  return PushUInt(ctx, CMakeup::Instance()->LipMaskGetTexture2(landmarks, input, w, h, twoColour, frame, mask, bite,
                                                              lipType, layout));
}

int LipMaskGetTexture(duk_context* ctx, const Args& a) {
  const std::vector<float> landmarks = a.List<float>(0);
  const unsigned input = a.TextureName(1, "Vantelisk.LipMaskGetTexture");
  const int w = a.Int(2), h = a.Int(3);
  const std::string blurH = a.String(4), blurV = a.String(5);
  DukValue uniforms = a.Value(6);
  const std::vector<int> triangles = a.List<int>(8);
  const size_t needed = triangles.empty() ? kLandmarks75 : kLandmarks209;
  if (landmarks.size() < needed) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "LipMaskGetTexture: {} landmarks (need {}); no lip mask", landmarks.size(), needed);
    return PushInt(ctx, 0);
  }
  return PushUInt(ctx, CMakeup::Instance()->LipMaskGetTextureOld(landmarks, input, w, h, blurH, blurV, uniforms, 0,
                                                                triangles));
}

int LipMaskGetAABB(duk_context* ctx, const Args&) {
  kelo::script_args::PushFloats(ctx, CMakeup::Instance()->LipMaskGetAABB());
  return 1;
}

// The shared argument list of both data set-ups; the first generation's takes one more integer.
template <bool kFirstGeneration>
int MakeupDataInitOf(duk_context* ctx, const Args& a) {
  DukValue v[34];
  int n[34] = {};
  std::string s[34];
  constexpr int kInts[] = {2, 5, 6, 12, 13, 25, 26, 33};
  constexpr int kStrings[] = {15, 16, 17, 18, 19, 20, 21, 22, 30, 31, 32};
  const int count = kFirstGeneration ? 34 : 33;
  for (int i = 0; i < count; ++i) v[i] = a.Value(i);
  for (int i : kInts) n[i] = a.Int(i);
  for (int i : kStrings) s[i] = a.String(i);
  for (int i : kInts) v[i] = DukValue();
  for (int i : kStrings) v[i] = DukValue();
  CMakeup* r = CMakeup::Instance();
  if constexpr (kFirstGeneration) {
    r->MakeupDataInit(v[0], v[1], n[2], v[3], v[4], n[5], n[6], v[7], v[8], v[9], v[10], v[11], n[12], n[13], v[14],
                      s[15], s[16], s[17], s[18], s[19], s[20], s[21], s[22], v[23], v[24], n[25], n[26], v[27], v[28],
                      v[29], s[30], s[31], s[32], n[33]);
  } else {
    r->MakeupDataInit2(v[0], v[1], n[2], v[3], v[4], n[5], n[6], v[7], v[8], v[9], v[10], v[11], n[12], n[13], v[14],
                       s[15], s[16], s[17], s[18], s[19], s[20], s[21], s[22], v[23], v[24], n[25], n[26], v[27], v[28],
                       v[29], s[30], s[31], s[32]);
  }
  return PushInt(ctx, 0);
}

int MakeupFilterPass(duk_context* ctx, const Args& a) {
  const std::string varying = a.String(0), vs = a.String(1);
  DukValue vertexUniforms = a.Value(2);
  const std::string fs = a.String(3);
  DukValue fragmentUniforms = a.Value(4), positions = a.Value(5), uv = a.Value(6), triangles = a.Value(7);
  const int arrayInput = a.Int(8), blend = a.Int(9);
  CMakeup::Instance()->MakeupFilterPass(varying, vs, vertexUniforms, fs, fragmentUniforms, positions, uv, triangles,
                                        arrayInput, blend);
  return PushInt(ctx, 0);
}

int DrawEyeMask(duk_context* ctx, const Args& a) {
  DukValue landmarks = a.Value(0);
  const int w = a.Int(1), h = a.Int(2);
  const std::string fs = a.String(3), vs = a.String(4);
  DukValue uniforms = a.Value(5);
  return PushUInt(ctx, CMakeup::Instance()->DrawEyeMask(landmarks, w, h, fs, vs, uniforms));
}

using Handler = int (*)(duk_context*, const Args&);

// What a function does to the one makeup renderer every item shares (its techniques, their
// uniforms, its masks, textures and data): a function that changes it is refused, answering 0,
// before it changes anything for code the library does not work for.
enum class Renderer : bool { kReads, kChanges };

// A native error of a handler becomes the script's error once the handler's locals are gone.
template <Handler kHandler, Renderer kRenderer = Renderer::kChanges>
int Guarded(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  if (kRenderer == Renderer::kChanges && kelo::webgl::RefusedForCaller()) return PushInt(ctx, 0);
  std::string error;
  try {
    return kHandler(ctx, Args(ctx));
  } catch (const DukException& e) {
    error = e.what();
  }
  duk_error(ctx, DUK_ERR_ERROR, "%s", error.c_str());
  return 0;
}

struct Row {
  const char* name;
  int (*fn)(DukValue::jscontext);
};
constexpr Row kMakeupFunctions[] = {
    {"DrawFaceMask", Guarded<DrawFaceMask>},
    {"MakeupPipeline", Guarded<MakeupPipeline>},
    {"MakeupPipeline2", Guarded<MakeupPipeline2>},
    {"LipMaskInit", Guarded<LipMaskInit>},
    {"LipMaskGetSize", Guarded<LipMaskGetSize_js, Renderer::kReads>},
    {"LipMaskGetTexture2", Guarded<LipMaskGetTexture239>},
    {"LipMaskGetTexture", Guarded<LipMaskGetTexture>},
    {"LipMaskGetAABB", Guarded<LipMaskGetAABB, Renderer::kReads>},
    {"MakeupDataInit", Guarded<MakeupDataInitOf<true>>},
    {"MakeupDataInit2", Guarded<MakeupDataInitOf<false>>},
    {"MakeupFilterPass", Guarded<MakeupFilterPass>},
    {"DrawEyeMask", Guarded<DrawEyeMask>},
};

}  // namespace

void bindingMakeupToJS(DukValue::jscontext& ctx) {
  DukValue vantelisk = dukglue_peval<DukValue>(ctx.get(), "Vantelisk;");
  for (const Row& row : kMakeupFunctions) vantelisk[row.name] = row.fn;
}
