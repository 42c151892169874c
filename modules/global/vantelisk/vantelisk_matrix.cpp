// Matrix, quaternion and packed-transform functions of the global object, over HMath. The plain
// functions need arrays of a minimum length; a shorter one (or a non-array, read as empty) gives
// an array of NaN of the result's length, never a read past the given elements.
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/kelo_context.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "script/own_properties.h"
#include "utils/hmath.h"

namespace args = kelo::script_args;
using vec = std::vector<float>;

namespace {

// The 1 is Duktape's count of results: the array just pushed on the stack top becomes the call's
// return value, so nothing may be pushed after it.
int Push(duk_context* ctx, const vec& values) {
  args::PushFloats(ctx, values);
  return 1;
}

// A bad argument raises no script error. The array has the length a good call would give, so
// indexing it still works, and the NaN carries through later arithmetic instead of passing for a
// real transform.
int PushNaN(duk_context* ctx, size_t n) { return Push(ctx, vec(n, std::numeric_limits<float>::quiet_NaN())); }

// A minimum, not an exact length: an array of 20 passes for a matrix and goes to HMath whole, with
// its extra elements.
bool Long(const vec& v, size_t n) { return v.size() >= n; }

// The look-at functions of the GLM family read three elements; missing ones count as 0.
vec Three(vec v) {
  // Resizing also cuts: {1} becomes {1, 0, 0}, and {1, 2, 3, 4} becomes {1, 2, 3}. The vector is a
  // copy, so the caller's is unchanged.
  v.resize(3, 0.f);
  return v;
}

vec Floats(DukValue::jscontext& ctx, duk_idx_t i) { return args::Floats(ctx, i); }

}  // namespace

// The operands go to HMath::Mul in the script's order; swapping them changes the product, as
// matrix multiplication does not commute.
int MatrixMul(DukValue::jscontext ctx) {
  const vec a = Floats(ctx, 0), b = Floats(ctx, 1);
  if (!Long(a, 16) || !Long(b, 16)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::Mul(a, b));
}

int MatrixTransformPoint(DukValue::jscontext ctx) {
  const vec m = Floats(ctx, 0), p = Floats(ctx, 1);
  if (!Long(m, 16) || !Long(p, 3)) return PushNaN(ctx, 3);
  return Push(ctx, HMath::TransformPoint(m, p));
}

int MatrixTransformVector(DukValue::jscontext ctx) {
  const vec m = Floats(ctx, 0), v = Floats(ctx, 1);
  if (!Long(m, 16) || !Long(v, 3)) return PushNaN(ctx, 3);
  return Push(ctx, HMath::TransformVector(m, v));
}

int MatrixToZYZ(DukValue::jscontext ctx) {
  const vec m = Floats(ctx, 0);
  if (!Long(m, 16)) return PushNaN(ctx, 3);
  return Push(ctx, HMath::ToZYZ(m));
}

int MatrixLookAt(DukValue::jscontext ctx) {
  const vec eye = Floats(ctx, 0), target = Floats(ctx, 1), up = Floats(ctx, 2);
  // The optional fourth argument is 1 when left out and is handed to HMath::LookAt unchecked;
  // MatrixLookAtRH has no such argument.
  const float flag = args::Number(ctx, 3, 1.f);
  if (!Long(eye, 3) || !Long(target, 3) || !Long(up, 3)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::LookAt(eye, target, up, flag));
}

int MatrixLookAtRH(DukValue::jscontext ctx) {
  const vec eye = Floats(ctx, 0), target = Floats(ctx, 1), up = Floats(ctx, 2);
  if (!Long(eye, 3) || !Long(target, 3) || !Long(up, 3)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::LookAtRH(eye, target, up));
}

// With no arrays there is no NaN answer for short input here. A missing field of view or aspect
// reaches HMath::Projection as 0, while near and far fall back to the context's planes.
int MatrixProjection(DukValue::jscontext ctx) {
  const float fov = args::Number(ctx, 0, 0.f);
  const float aspect = args::Number(ctx, 1, 0.f);
  const float n = args::Number(ctx, 2, g_context.m_proj_near);
  const float f = args::Number(ctx, 3, g_context.m_proj_far);
  return Push(ctx, HMath::Projection(fov, aspect, n, f));
}

int MatrixRotationFromQuaternion(DukValue::jscontext ctx) {
  const vec q = Floats(ctx, 0);
  if (!Long(q, 4)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::RotationFromQuaternion(q));
}

int MatrixRotateAtoB(DukValue::jscontext ctx) {
  const vec a = Floats(ctx, 0), b = Floats(ctx, 1);
  if (!Long(a, 3) || !Long(b, 3)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::RotateAtoB(a, b));
}

int MatrixTranslate(DukValue::jscontext ctx) {
  const vec t = Floats(ctx, 0);
  if (!Long(t, 3)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::Translate(t));
}

int MatrixScale(DukValue::jscontext ctx) {
  const vec s = Floats(ctx, 0);
  if (!Long(s, 3)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::Scale(s));
}

int MatrixCreateEyeMatrix(DukValue::jscontext ctx) {
  const vec centre = Floats(ctx, 0), gaze = Floats(ctx, 1);
  // The gaze needs two elements where the centre needs three, so {0.1, 0.2} is enough for it.
  if (!Long(centre, 3) || !Long(gaze, 2)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::CreateEyeMatrix(centre, gaze));
}

int MatrixToQuat(DukValue::jscontext ctx) {
  const vec m = Floats(ctx, 0);
  if (!Long(m, 16)) return PushNaN(ctx, 4);
  return Push(ctx, HMath::MatrixToQuat(m));
}

int MulDq(DukValue::jscontext ctx) {
  const std::vector<unsigned short> dq = args::Halves(ctx, 0);
  const vec p = Floats(ctx, 1);
  // Long takes float vectors only, so the length of the 16-bit vector is compared directly; both
  // checks come before HMath reads either array.
  if (dq.size() < 8 || !Long(p, 3)) return PushNaN(ctx, 3);
  return Push(ctx, HMath::MulDq(dq, p));
}

int MatrixToDq(DukValue::jscontext ctx) {
  const vec m = Floats(ctx, 0);
  if (!Long(m, 16)) return PushNaN(ctx, 8);
  const std::vector<unsigned short> dq = HMath::MatrixToDq(m);
  // The result holds unsigned shorts, which Push does not take, so it goes out through
  // PushNumberArray. The NaN answer above is a float array of the usual eight elements all the
  // same.
  kelo::PushNumberArray(ctx.get(), dq.data(), dq.size());
  return 1;
}

int DqToMatrix(DukValue::jscontext ctx) {
  const vec dq = Floats(ctx, 0);
  if (!Long(dq, 8)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::DqToMatrix(dq));
}

int MatrixInverse(DukValue::jscontext ctx) {
  const vec m = Floats(ctx, 0);
  if (!Long(m, 16)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::Inverse(m));
}

int MulQuat(DukValue::jscontext ctx) {
  const vec a = Floats(ctx, 0), b = Floats(ctx, 1);
  if (!Long(a, 4) || !Long(b, 4)) return PushNaN(ctx, 4);
  return Push(ctx, HMath::MulQuat(a, b));
}

int CreateViewMatrix(DukValue::jscontext ctx) {
  const vec q = Floats(ctx, 0), t = Floats(ctx, 1);
  // The rotation comes first and needs four elements, the translation three. Passing them the
  // other way round with exact lengths gives NaN, since three elements fail the check for four.
  if (!Long(q, 4) || !Long(t, 3)) return PushNaN(ctx, 16);
  return Push(ctx, HMath::CreateViewMatrix(q, t));
}

int RotateAtoBQuat(DukValue::jscontext ctx) {
  const vec a = Floats(ctx, 0), b = Floats(ctx, 1);
  if (!Long(a, 3) || !Long(b, 3)) return PushNaN(ctx, 4);
  return Push(ctx, HMath::RotateAtoBQuat(a, b));
}

// The GLM family checks lengths itself and has defaults of its own.
int GLM_TRStToMatrix(DukValue::jscontext ctx) {
  // A missing argument arrives as an empty vector, so HMath::GLM_TRStToMatrix must keep handling
  // empty input for each of the three.
  return Push(ctx, HMath::GLM_TRStToMatrix(Floats(ctx, 0), Floats(ctx, 1), Floats(ctx, 2)));
}

int GLM_MatrixToTRS(DukValue::jscontext ctx) { return Push(ctx, HMath::GLM_MatrixToTRS(Floats(ctx, 0))); }

int GLM_MulQuat(DukValue::jscontext ctx) { return Push(ctx, HMath::GLM_MulQuat(Floats(ctx, 0), Floats(ctx, 1))); }

int GLM_MulMatrix(DukValue::jscontext ctx) {
  return Push(ctx, HMath::GLM_MulMatrix(Floats(ctx, 0), Floats(ctx, 1)));
}

int GLM_LookAtLH(DukValue::jscontext ctx) {
  // Padding happens before the call, so a left-out eye or target is the origin and a left-out up
  // is the zero vector, where MatrixLookAt would answer with NaN.
  return Push(ctx, HMath::GLM_LookAtLH(Three(Floats(ctx, 0)), Three(Floats(ctx, 1)), Three(Floats(ctx, 2))));
}

int GLM_LookAtRH(DukValue::jscontext ctx) {
  return Push(ctx, HMath::GLM_LookAtRH(Three(Floats(ctx, 0)), Three(Floats(ctx, 1)), Three(Floats(ctx, 2))));
}

int GLM_Ortho(DukValue::jscontext ctx) {
  return Push(ctx, HMath::GLM_Ortho(args::Number(ctx, 0, 0.f), args::Number(ctx, 1, 0.f), args::Number(ctx, 2, 0.f),
                                    args::Number(ctx, 3, 0.f), args::Number(ctx, 4, 0.f)));
}

int GetViewRot(DukValue::jscontext ctx) {
  // Quaternions in x, y, z, w order, turning about z: identity, a quarter turn, a half turn, and a
  // quarter turn the other way. With 0.707 for the square root of one half, their length is
  // slightly under 1. The array is allocated once and never freed, so no destructor runs on it at
  // process exit.
  static const auto& kByMode = *new std::array<vec, 4>{{
      {0.f, 0.f, 0.f, 1.f}, {0.f, 0.f, 0.707f, 0.707f}, {0.f, 0.f, -1.f, 0.f}, {0.f, 0.f, -0.707f, 0.707f}}};
  if (!g_context.m_buf_mat.enabled) return Push(ctx, kByMode[0]);
  // The mask keeps the index within the four entries whatever the mode's value: 5 picks entry 1,
  // and -1 picks entry 3.
  return Push(ctx, kByMode[g_context.GetAlignedMode() & 3]);
}

// Moves the point (x, y) by the offset (dx, dy), turned to match the aligned mode. For the point
// (10, 20) and the offset (3, 1), mode 0 gives (7, 19), mode 1 gives (9, 23), mode 2 gives (13,
// 21) and mode 3 gives (11, 17).
int ConvertTranslate(DukValue::jscontext ctx) {
  const float x = args::Number(ctx, 0, 0.f), y = args::Number(ctx, 1, 0.f);
  const float dx = args::Number(ctx, 2, 0.f), dy = args::Number(ctx, 3, 0.f);
  // Same rule as in GetViewRot: the aligned mode counts only while the input buffer state is set,
  // and otherwise mode 0 applies. Keep the two in step, or a script combining them would mix
  // orientations.
  const int mode = g_context.m_buf_mat.enabled ? (g_context.GetAlignedMode() & 3) : 0;
  switch (mode) {
    case 1: return Push(ctx, {x - dy, y + dx});
    case 2: return Push(ctx, {x + dx, y + dy});
    case 3: return Push(ctx, {x + dy, y - dx});
    // After the mask only mode 0 gets here: the offset is subtracted unturned.
    default: return Push(ctx, {x - dx, y - dy});
  }
}
