#include "script/script_realm.h"
#include "core/frame/face_object.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "core/frame/face_queries.h"
#include "core/kelo_context.h"
#include "core/mesh/ar_mesh.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/dukglue/detail_errors.h"
#include "script/own_properties.h"
#include "script/pinned_names.h"
#include "utils/hmath.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

constexpr int kTongueValues = 10;
constexpr size_t kCoefficients = 46;
constexpr size_t kWithTongue = 56;

// Properties of the object at index obj of the script stack, written in call order as its own
// (nothing a script put on the prototypes runs or refuses them). The keys are pinned: the last
// frame's object, which held them, is gone when the next one is built.
class FaceWriter {
 public:
  FaceWriter(duk_context* ctx, duk_idx_t obj) : m_ctx(ctx), m_obj(obj) {}

  void Number(const char* key, double value) {
    duk_push_number(m_ctx, value);
    Put(key);
  }
  void Bool(const char* key, bool value) {
    duk_push_boolean(m_ctx, value);
    Put(key);
  }
  void String(const char* key, const char* value) {
    duk_push_string(m_ctx, value);
    Put(key);
  }
  void Floats(const char* key, const float* values, size_t count) {
    kelo::PushNumberArray(m_ctx, values, count);
    Put(key);
  }
  void Floats(const char* key, const std::vector<float>& values) { Floats(key, values.data(), values.size()); }
  void Zeros(const char* key, size_t count) {
    kelo::PushOwnArray(m_ctx, count, [this](size_t) { duk_push_int(m_ctx, 0); });
    Put(key);
  }
  template <typename T>
  void Native(const char* key, const std::shared_ptr<T>& value) {
    dukglue::types::DukType<std::shared_ptr<T>>::push(m_ctx, value);
    Put(key);
  }

 private:
  void Put(const char* key) {
    kelo::PinPropertyName(m_ctx, key);
    kelo::PublishOwn(m_ctx, m_obj, key);
  }

  duk_context* m_ctx;
  duk_idx_t m_obj;
};

// Builds one object with body(writer) under a safe call; a failure is logged and leaves an
// empty object, so the list keeps one entry per face.
template <typename F>
DukValue BuildObject(F&& body) {
  duk_context* ctx = g_context.m_jscontext.get();
  // The library's own: each item gets a copy of it.
  kelo::LibraryRealmScope library(ctx);
  try {
    dukglue::detail::safe_run(ctx, 0, 1, [&body](duk_context* c, duk_idx_t) -> duk_ret_t {
      const duk_idx_t obj = duk_push_object(c);
      FaceWriter writer(c, obj);
      body(writer);
      return 1;
    });
    return DukValue::take_from_stack(ctx, -1);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_PIPE, "duk error:{}", e.what());
  }
  return kelo::LibraryObject(ctx);
}

// The rigid matrix of a pose; missing rotation or translation values read as the identity.
void RigidMatrix(const std::vector<float>& rotation, const std::vector<float>& translation, float out[16]) {
  float q[4] = {0.f, 0.f, 0.f, 1.f}, t[3] = {0.f, 0.f, 0.f};
  if (rotation.size() >= 4) std::copy_n(rotation.begin(), 4, q);
  if (translation.size() >= 3) std::copy_n(translation.begin(), 3, t);
  HMath::rigidMatrixFromQuat(q, t, out);
}

// "mat_rigid", then the orientation block of the image size and rotation mode.
ARInfo WriteMatrices(FaceWriter& w, const std::vector<float>& rotation, const std::vector<float>& translation) {
  const ARInfo ar = HMath::getARInfo(g_context.g_image_w, g_context.g_image_h, g_context.m_rotation_mode ^ 2, false);
  float rigid[16];
  RigidMatrix(rotation, translation, rigid);
  w.Floats("mat_rigid", rigid, 16);
  w.Floats("mat_face_camera_rotation", ar.rotation, 4);
  return ar;
}

// The tongue score slot of a face position, the table grown to hold it.
float* TongueSlot(int position) {
  std::vector<float>& table = g_context.m_tongue_results;
  const size_t end = size_t(kTongueValues) * (size_t(position) + 1);
  if (table.size() < end) table.resize(end, 0.f);
  return table.data() + end - kTongueValues;
}

// Expression coefficients cut or padded to 56 with the tongue slot in 46..55, post-processed.
std::vector<float> WithTongue(std::vector<float> e, const float* slot) {
  e.resize(kWithTongue, 0.f);
  std::copy(slot, slot + kTongueValues, e.begin() + kCoefficients);
  VkAIWrapper::Instance().TongueModelPostProcess(e);
  return e;
}

// Runs the tongue model for face position k and stores its scores, left and right columns
// exchanged unless the buffer orientation already mirrors x.
void ScoreTongue(const std::vector<float>& expression, const std::vector<float>& landmarks, int k) {
  std::array<float, kTongueValues + 1> scores{};
  const int ran = VkAIWrapper::Instance().TongueModelRun(expression, landmarks, k, scores.data());
  const mat_s& m = g_context.m_buf_mat;
  if (m.enabled && m.flip_x == 0) {
    std::swap(scores[1], scores[3]);
    std::swap(scores[4], scores[6]);
    std::swap(scores[7], scores[9]);
  }
  if (ran) std::copy_n(scores.begin(), kTongueValues, TongueSlot(k));
}

// The face's lists, kept across frames so that a warm frame reuses their storage.
struct FaceLists {
  std::vector<float> T, R, E, L, other;
};

// The AR mesh object of face position k: the one of an earlier frame, made new again, once no
// script object holds it any more; otherwise a fresh one.
std::shared_ptr<kelo::JSARMesh> ARMesh(int k, int face) {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static std::vector<std::shared_ptr<kelo::JSARMesh>>& kept = *new std::vector<std::shared_ptr<kelo::JSARMesh>>;
  if (kept.size() <= size_t(k)) kept.resize(size_t(k) + 1);
  std::shared_ptr<kelo::JSARMesh>& mesh = kept[size_t(k)];
  if (mesh && mesh.use_count() == 1)
    mesh->Reset(face);
  else
    mesh = std::make_shared<kelo::JSARMesh>(face);
  return mesh;
}

void WriteFaceProcessorFace(FaceWriter& w, int frame_id, int k, int i, int count) {
  VkAIWrapper& ai = VkAIWrapper::Instance();
  KeloContext& c = g_context;
  static auto& lists = *new FaceLists();
  // Keys made once: the longer ones would otherwise be a string allocation per query.
  static const std::string &kTranslation = kelo::KeptText("translation"), &kRotation = kelo::KeptText("rotation"),
                           &kExpression = kelo::KeptText("expression"),
                           &kLandmarksOrigin = kelo::KeptText("landmarks_origin"),
                           &kLandmarksFlipy = kelo::KeptText("landmarks_flipy"),
                           &kLandmarksAr = kelo::KeptText("landmarks_ar"), &kPupilPos = kelo::KeptText("pupil_pos");
  // Query and publish under the same key.
  auto publish = [&](const std::string& key, std::vector<float>& out) {
    ai.FaceProcessorGet(i, key, true, true, out);
    w.Floats(key.c_str(), out);
  };
  auto query = [&](const char* key, const std::string& source, bool converted) {
    ai.FaceProcessorGet(i, source, converted, true, lists.other);
    w.Floats(key, lists.other);
  };
  char identifier[16];
  std::snprintf(identifier, sizeof identifier, "%d", i);
  w.String("face_identifier", identifier);
  w.Number("face_ord", k);
  w.Number("face_count", count);
  const std::vector<float>& T = lists.T;
  const std::vector<float>& R = lists.R;
  publish(kTranslation, lists.T);
  publish(kRotation, lists.R);
  query("translation_v2", kTranslation, false);
  query("rotation_v2", kRotation, false);
  w.Floats("translation_aligned", T);
  w.Floats("rotation_aligned", R);
  w.Number("focal_length", ai.FocalLength());
  const std::vector<float>& E = lists.E;
  const std::vector<float>& L = lists.L;
  publish(kExpression, lists.E);
  publish(kLandmarksOrigin, lists.L);
  query("landmarks", kLandmarksFlipy, true);
  publish(kLandmarksAr, lists.other);
  publish(kPupilPos, lists.other);
  float eye[4] = {0.f, 0.f, 0.f, 0.f};
  if (!kelo::FaceInfoQuery(i, "eye_rotation", eye, 4, true)) std::fill_n(eye, 4, 0.f);
  w.Floats("eye_rotation", eye, 4);
  w.Number("rotation_mode", c.m_rotation_mode);
  if (c.m_ai_planes[0] && c.m_tongue_tracking && !E.empty() && !L.empty()) ScoreTongue(E, L, k);
  KLOGD(LOG_MODULE_PIPE, "expression------");
  if (c.m_tongue_tracking && c.m_tongue_model_loaded) {
    const std::vector<float> E56 = WithTongue(E, TongueSlot(k));
    w.Floats("expression", E56);
    for (size_t j = kCoefficients; j < kWithTongue; ++j) KLOGD(LOG_MODULE_PIPE, "expression {}", E56[j]);
    w.Floats("expression_aligned", E56);
  } else {
    w.Floats("expression_aligned", E);
  }
  const ARInfo ar = WriteMatrices(w, R, T);
  w.Number("frame_id", frame_id);
  w.Number("w", c.g_image_w);
  w.Number("h", c.g_image_h);
  w.Number("w_dde", c.m_ai_width);
  w.Number("h_dde", c.m_ai_height);
  ai.FaceProcessorGet(i, kLandmarksOrigin, false, false, lists.other);
  w.Floats("landmarks_origin", lists.other);
  w.Number("tracker_space_w", ar.width);
  w.Number("tracker_space_h", ar.height);
  w.Native("ar_mesh", ARMesh(k, i));
  w.Number("g_mirror_mode", c.m_mirror_flags);
  w.Bool("flip_y", c.m_buf_mat.enabled && c.m_buf_mat.flip_y != 0);
  w.Number("is_last", i == count - 1 ? 1 : 0);
}

std::vector<float> Read(const float* p, size_t n, std::initializer_list<float> fallback = {}) {
  if (p) return std::vector<float>(p, p + n);
  std::vector<float> v(n, 0.f);
  std::copy(fallback.begin(), fallback.end(), v.begin());
  return v;
}

}  // namespace

bool SetFaceParamsFromFaceProcessor(int frame_id, int /*width*/, int /*height*/, std::vector<DukValue>& faces,
                                    std::vector<int>& face_indices) {
  face_indices.clear();
  const int n = VkAIWrapper::Instance().IsTrackDataValid();
  for (int i = 0; i < n; ++i) face_indices.push_back(i);
  for (size_t k = 0; k < face_indices.size(); ++k) {
    const int i = face_indices[k];
    if (g_context.m_item_native_impl) {
      faces.push_back(kelo::LibraryObject(g_context.m_jscontext.get()));
      continue;
    }
    faces.push_back(BuildObject([&](FaceWriter& w) { WriteFaceProcessorFace(w, frame_id, int(k), i, n); }));
  }
  return true;
}

void SetFaceParamsFromAvatarInfo(const AvatarFaceInput& info, int frame_id, int width, int height,
                                 std::vector<DukValue>& faces) {
  KeloContext& c = g_context;
  const std::vector<float> T = Read(info.translation, 3);
  const std::vector<float> R = Read(info.rotation, 4, {0.f, 0.f, 0.f, 1.f});
  const std::vector<float> P = Read(info.pupil_pos, 2);
  std::vector<float> E = Read(info.expression, kCoefficients);
  faces.push_back(BuildObject([&](FaceWriter& w) {
    w.Number("face_identifier", 0);
    w.Number("face_ord", 0);
    w.Floats("translation", T);
    w.Floats("rotation", R);
    w.Floats("expression", E);
    const int q = c.m_tongue_face;
    if (c.m_tongue_tracking && c.m_tongue_model_loaded && q >= 0 &&
        c.m_tongue_results.size() >= (size_t(q) + 1) * kTongueValues) {
      E = WithTongue(E, c.m_tongue_results.data() + size_t(q) * kTongueValues);
      w.Floats("expression", E);
    }
    w.Floats("translation_aligned", T);
    w.Floats("rotation_aligned", R);
    w.Floats("expression_aligned", E);
    w.Number("focal_length", VkAIWrapper::Instance().FocalLength());
    w.Zeros("identity", 32);
    w.Zeros("landmarks", 150);
    w.Zeros("landmarks_ar", 150);
    w.Floats("pupil_pos", P);
    const ARInfo ar = WriteMatrices(w, R, T);
    w.Number("frame_id", frame_id);
    w.Number("w", width);
    w.Number("h", height);
    w.Number("tracker_space_w", ar.width);
    w.Number("tracker_space_h", ar.height);
  }));
}
