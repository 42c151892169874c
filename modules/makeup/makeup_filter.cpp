// The makeup filter's frame entry (arguments, fixed landmarks, layout, the one-time data hand-over,
// the renderer's input pass) and its last phase (brow-warp names and pipeline dispatch).
#include "modules/makeup/makeup_filter.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/frame/ai_library_calls.h"
#include "core/kelo_context.h"
#include "modules/global/passes/face_chain_targets.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/dukglue/detail_errors.h"
#include "script/script_arrays.h"
#include "utils/face_points.h"
#include "utils/log.h"
#include "script/value_reader.h"
#include "utils/thread_owned.h"

namespace kelo::makeup {
namespace {

// Takes one face from the script's argument object to the renderer. FilterFace reads the arguments
// into the frame held by call_, settles which landmark layout applies, refuses unusable input and
// passes the frame through the phases; Pipeline comes last because it takes the filled frame.
// SetFill, beside this path, refills a uniform set while reusing the entries of the previous fill.
// A renderer given to SetFilterRenderer replaces the default one in later calls.
MakeupFilterRenderer* g_renderer = nullptr;

// Pushes args[key] when it is neither undefined nor null; false (nothing pushed) otherwise.
bool PushKey(duk_context* ctx, duk_idx_t object, const char* key) {
  duk_get_prop_string(ctx, object, key);
  if (duk_is_undefined(ctx, -1) || duk_is_null(ctx, -1)) {
    duk_pop(ctx);
    return false;
  }
  return true;
}

// A missing key leaves out as it was, so the caller sets the default first. duk_to_number coerces:
// the string "12" reads as 12.
void ReadNumber(duk_context* ctx, duk_idx_t object, const char* key, float& out) {
  if (!PushKey(ctx, object, key)) return;
  out = static_cast<float>(duk_to_number(ctx, -1));
  duk_pop(ctx);
}

void ReadFloats(duk_context* ctx, duk_idx_t object, const char* key, std::vector<float>& out) {
  out.clear();
  if (!PushKey(ctx, object, key)) return;
  if (duk_is_array(ctx, -1)) {
    const duk_uarridx_t n = kelo::ScriptArrayLength(ctx, -1);
    kelo::ReadCopied(ctx, uint64_t{n} * sizeof(float));
    out.reserve(n);
    kelo::ForEachElement(ctx, -1, n,
                         [&](duk_uarridx_t) { out.push_back(kelo::PointCoordinate(duk_to_number(ctx, -1))); });
  }
  duk_pop(ctx);
}

constexpr size_t kFixedFloats = kSecondGenFloats;  // one face of the fixed landmark set

}  // namespace

MakeupFilterRenderer& FilterRenderer() { return g_renderer ? *g_renderer : CMakeupFilterRenderer(); }
// Keeps the bare pointer and takes no ownership, so the renderer must outlive its use here; null
// brings the default renderer back.
void SetFilterRenderer(MakeupFilterRenderer* renderer) { g_renderer = renderer; }

SetFill::SetFill(UniformSet& set, UniformSet& spare) : set_(set), spare_(spare) { SetAside(set, spare); }

void SetAside(UniformSet& set, UniformSet& spare) {
  // merge moves the map entries themselves, so their key text and vector storage are kept for Slot
  // to take back. Keys that are not written again stay in spare and are absent from the new set.
  spare.merge(set);
  set.clear();  // a key already aside (the set was changed elsewhere) is dropped, not kept twice
}

uniform_native& SetFill::Slot(const char* key) {
  KELO_THREAD_OWNED(thread_local std::string text;)
  text.assign(key);
  // The set comes first because a key can be written twice in one fill. A key found in spare moves
  // back with its old contents, which is why the setters overwrite texture, values and value
  // alike; a key in neither gets a new entry.
  if (const auto it = set_.find(text); it != set_.end()) return it->second;
  if (UniformSet::node_type node = spare_.extract(text)) return set_.insert(std::move(node)).position->second;
  return set_[text];
}

void SetFill::Float(const char* key, float v) {
  uniform_native& u = Slot(key);
  u.texture = nullptr;
  u.values.clear();
  u.value = v;
}

void SetFill::Texture(const char* key, GLTexture* texture) {
  uniform_native& u = Slot(key);
  u.texture = texture;
  u.values.clear();
  u.value = 0.0f;
}

void SetFill::Vector(const char* key, std::initializer_list<float> v) {
  uniform_native& u = Slot(key);
  u.texture = nullptr;
  u.values.assign(v);
  u.value = 0.0f;
}

void SetFill::Vector(const char* key, const std::vector<float>& v) {
  uniform_native& u = Slot(key);
  u.texture = nullptr;
  u.values.assign(v.begin(), v.end());
  u.value = 0.0f;
}

void SetFill::Triple(const char* key, const std::vector<float>& v) {
  uniform_native& u = Slot(key);
  u.texture = nullptr;
  // v must hold at least three values. Further ones are dropped, so {1, 2, 3, 4} stores 1, 2, 3.
  u.values.assign(v.begin(), v.begin() + 3);
  u.value = 0.0f;
}

bool TruncatedInt(float value, int& out) {
  // As floats the bounds are -2147483648 and 2147483648, both excluded, since converting an
  // out-of-range float to int is undefined. NaN fails too, and out then stays untouched. 2.9 gives
  // 2 and -2.9 gives -2.
  if (!(value > float(INT_MIN) - 1.0f && value < float(INT_MAX))) return false;
  out = static_cast<int>(value);
  return true;
}

void ReadFilterArgs(const DukValue& args, FaceFrame& f) {
  // The frame is reused from call to call, so old values must go before reading: absent numbers
  // would otherwise keep the previous face's size.
  f.landmarks.clear();
  f.landmarks_origin.clear();
  f.rotation.clear();
  f.w = f.h = f.w_dd = f.h_dd = 0;
  f.face = 0;
  duk_context* ctx = args.context();
  if (!args.is_object() || !ctx) return;
  args.push();
  dukglue::detail::safe_run(ctx, 1, 0, [&f](duk_context* c, duk_idx_t object) -> duk_ret_t {
    ReadFloats(c, object, "landmarks", f.landmarks);
    ReadFloats(c, object, "landmarks_origin", f.landmarks_origin);
    ReadNumber(c, object, "w", f.w);
    ReadNumber(c, object, "h", f.h);
    ReadNumber(c, object, "w_dd", f.w_dd);
    ReadNumber(c, object, "h_dd", f.h_dd);
    // Without the key the face stays 0. A negative number gets through here and is refused in
    // FilterFace.
    if (PushKey(c, object, "face_ord")) {
      f.face = duk_to_int32(c, -1);
      duk_pop(c);
    }
    ReadFloats(c, object, "rotation", f.rotation);
    return 0;
  });
}

std::vector<int> LipMeshOrder(const std::vector<int>& ebo) {
  constexpr int kLastInnerMouthPoint = 55;
  std::vector<int> inner, outer;
  for (size_t t = 0; t + 2 < ebo.size(); t += 3) {
    // A triangle is inner when all three indices are 55 or less; those go last in the list, behind
    // the others. {60,61,62, 1,2,3, 55,56,1} becomes {60,61,62, 55,56,1, 1,2,3}. Order within each
    // group is kept, and leftover indices that fill no triangle are dropped.
    const bool in = ebo[t] <= kLastInnerMouthPoint && ebo[t + 1] <= kLastInnerMouthPoint &&
                    ebo[t + 2] <= kLastInnerMouthPoint;
    std::vector<int>& list = in ? inner : outer;
    list.insert(list.end(), ebo.begin() + std::ptrdiff_t(t), ebo.begin() + std::ptrdiff_t(t + 3));
  }
  outer.insert(outer.end(), inner.begin(), inner.end());
  return outer;
}

void BrowWarpNames(const MakeUpController& c, FaceFrame& f) {
  f.lens.clear();
  f.angles.clear();
  const MakeUpController::MakeupParams& p = c.param_;
  if (!(p.brow_warp > 0.0f && p.makeup_intensity > 0.0f)) return;
  const float t = p.brow_warp_type;
  // NaN fails both tests; names outside the variant list stay empty.
  if (!(t >= 0.0f && t < float(c.brow_warp_variants.size()))) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "brow_warp_type not right!");
    return;
  }
  // The fraction is cut off: with variants {3, 7} a type of 1.8 picks entry 1 and gives lens7 and
  // angles7.
  const int variant = c.brow_warp_variants[size_t(t)];
  f.lens = "lens" + std::to_string(variant);
  f.angles = "angles" + std::to_string(variant);
}

}  // namespace kelo::makeup

namespace {

using kelo::makeup::FaceFrame;

// The one-time hand-over of the item's data, with the lip-mask mesh of the layout.
void HandOverData(MakeUpController& c, const FaceFrame& f) {
  const std::vector<float> quad = {0, 0, 0, 1, 1, 1, 1, 0};
  const std::vector<int> quadIndices = {0, 1, 2, 0, 2, 3};
  kelo::makeup::MakeupFilterRenderer& r = kelo::makeup::FilterRenderer();
  if (f.second_gen) {
    // Must precede DataInit, which receives the controller and so finds the replaced lists in it.
    c.uv_map.face_uv2 = c.uv_map.face_uv3_extra;
    c.uv_map.face_ebo3 = c.uv_map.face_ebo4_extra;
  }
  r.DataInit(c, f.second_gen, quad, quadIndices);
  const DukValue& mesh = f.second_gen ? c.brow_mesh_v2 : c.brow_mesh_v1;
  std::vector<int> ebo;
  std::vector<float> uv, uvStandard;
  if (mesh.is_object()) {
    ebo = mesh["ebo_mouth2"].asVector<int>();
    uv = mesh["uv_mouth"].asVector<float>();
    if (f.second_gen) uvStandard = mesh["uv_mouth_standard"].asVector<float>();
  }
  const std::string& vs = c.shader_sources["lip_v.glsl"];
  const std::string& fs = c.shader_sources["lip_f.glsl"];
  if (f.second_gen)
    r.LipMaskInit(kelo::makeup::LipMeshOrder(ebo), uv, uvStandard, vs, fs);
  else
    r.LipMaskInit(ebo, uv, uv, vs, fs);
  // Ends the one-time phase: FilterFace comes back here only after the flag is raised above 0.5
  // again.
  c.param_.need_init = 0.0f;
}

}  // namespace

int MakeUpController::FilterFace(const DukValue& args) {
  using namespace kelo::makeup;
  kelo::StackTimeProfile timer("MakeupFilter_Native");  // stopped on every way out
  if (!call_) call_ = std::make_unique<FaceFrame>();
  FaceFrame& f = *call_;
  f.extra = {};
  f.scores = {};
  ReadFilterArgs(args, f);
  // Must come before the fixed set is read: cast to size_t, a negative face would turn into a huge
  // offset.
  if (f.face < 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "MakeupFilter face_ord {} refused", f.face);
    return 1;
  }
  if (param_.is_use_fix > 0.5f) {
    KLOGI(LOG_MODULE_KELO_BEAUTY, "is_use_fix!!!!!!!!!");
    KLOGI(LOG_MODULE_KELO_BEAUTY, "param_.fix_makeup_data.length: {}", param_.fix_makeup_data.size());
    // Faces lie one after another, so face 1 starts at kFixedFloats and needs twice that many
    // values in all. If the data is too short, the landmarks from the arguments stay in use. A
    // face taken from the fixed set has the second layout, whatever the arguments brought.
    const size_t first = size_t(f.face) * kFixedFloats;
    if (param_.fix_makeup_data.size() >= first + kFixedFloats) {
      // The fixed set replaces the landmarks whole, so a shorter array cannot be overrun.
      const auto from = param_.fix_makeup_data.begin() + std::ptrdiff_t(first);
      f.landmarks.assign(from, from + std::ptrdiff_t(kFixedFloats));
    } else {
      KLOGI(LOG_MODULE_KELO_BEAUTY, "fix_makeup_data not enough for face_ord!!!!");
    }
  }
  if (f.landmarks.size() == kSecondGenFloats) {
    f.second_gen = true;
  } else if (f.landmarks.size() == kFirstGenFloats) {
    KLOGI(LOG_MODULE_KELO_BEAUTY, "418!");
    f.second_gen = false;
  } else {
    KLOGI(LOG_MODULE_KELO_BEAUTY, "please use correct landmark type!");
    return 1;
  }
  if (!(f.w > 0.0f && f.h > 0.0f)) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "MakeupFilter frame size {}x{} refused", f.w, f.h);
    return 1;
  }
  // Every layer draws at points of the dense set: one that is not finite, or one the tracker did
  // not give, would stretch a mesh off the face.
  for (const std::vector<float>* list : {&f.landmarks, &f.landmarks_origin}) {
    if (const long bad = kelo::FirstNonFinite(*list); bad >= 0) {
      KLOGW(LOG_MODULE_KELO_BEAUTY, "MakeupFilter: landmark value {} of face {} is not finite; face skipped", bad,
            f.face);
      return 1;
    }
  }
  // Only the drawing landmarks are tested for missing points; landmarks_origin is tested just for
  // values that are not finite.
  if (const long missing = kelo::FirstMissingPoint(f.landmarks); missing >= 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "MakeupFilter: landmark {} of face {} is missing; face skipped", missing, f.face);
    return 1;
  }
  f.raw_input = kelo::RawInputTexture(kelo::VanteliskObject());
  std::vector<float>& extra = f.extra_points;
  VkAIWrapper::Instance().FaceProcessorGetResultLandmarksExtra_Native(f.face, true, extra);
  // A face without extra points reads as zeros.
  std::copy_n(extra.begin(), std::min(extra.size(), f.extra.size()), f.extra.begin());
  // Runs after the refusals above, so a rejected face does not use up the hand-over.
  if (param_.need_init > 0.5f) HandOverData(*this, f);
  f.input_pass = FilterRenderer().RenderInput();

  OcclusionPhase(*this, f);
  LipPhase(*this, f);
  PupilPhase(*this, f);
  FaceLayerPhase(*this, f);
  EyeBrowPhase(*this, f);
  BrowWarpNames(*this, f);
  // In the first layout the scores keep the empty values set at the start of the call.
  if (f.second_gen) {
    VkAIWrapper& ai = VkAIWrapper::Instance();
    f.scores = {ai.FaceProcessorGetLeftEyeScore(f.face), ai.FaceProcessorGetRightEyeScore(f.face),
                ai.FaceProcessorGetLeftBrowScore(f.face), ai.FaceProcessorGetRightBrowScore(f.face)};
  }
  FilterRenderer().Pipeline(*this, f);
  return 1;
}
