#include "core/frame/frame_transform.h"

#include <cmath>

#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/hmath.h"
#include "utils/log.h"

namespace {

struct TransformRow {
  int flip_x;
  int rotation_mode;
};

constexpr TransformRow kInputRows[8] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 0}, {1, 3}, {1, 1}};
constexpr TransformRow kOutputRows[8] = {{1, 2}, {1, 1}, {1, 0}, {1, 3}, {0, 0}, {0, 2}, {0, 3}, {0, 1}};

// Input transform by [flip_x set][flip_y set][rotation].
constexpr int kInputSelect[2][2][4] = {{{0, 1, 2, 3}, {4, 6, 5, 7}}, {{5, 7, 4, 6}, {2, 3, 0, 1}}};

void SetState(mat_s& m, TRANSFORM_MATRIX t, const TransformRow (&rows)[8], const char* who) {
  m.reserved = t;
  if (t >= 0 && t <= 7) {
    m.flip_x = rows[t].flip_x;
    m.flip_y = 0;
    m.rotation_mode = rows[t].rotation_mode;
  }
  KLOGD(LOG_MODULE_PIPE, "{}: flip_x = {}, flip_y = {}, rotation_mode = {}", who, m.flip_x, m.flip_y,
        m.rotation_mode);
  m.enabled = 1;
  m.flag = 0;
  m.CreateMatrix();
}

}  // namespace

void mat_s::SetInputMatrix(int flipX, int flipY, int rotationMode) {
  int t = 0;
  if (flipX >= 0 && flipY >= 0 && rotationMode >= 0 && rotationMode <= 3)
    t = kInputSelect[flipX > 0][flipY > 0][rotationMode];
  SetInputMatrixState(static_cast<TRANSFORM_MATRIX>(t));
}

void mat_s::SetInputMatrixState(TRANSFORM_MATRIX t) { SetState(*this, t, kInputRows, "SetInputMatrixState"); }

void mat_s::SetOutputMatrixState(TRANSFORM_MATRIX t) { SetState(*this, t, kOutputRows, "SetOutputMatrixState"); }

void mat_s::CreateMatrix() {
  static constexpr float kHalfAngles[4] = {0.f, 3.f * float(M_PI) / 4.f, float(M_PI) / 2.f, float(M_PI) / 4.f};
  const float a = rotation_mode >= 0 && rotation_mode <= 3 ? kHalfAngles[rotation_mode] : 0.f;
  matrix = HMath::Mul(HMath::Scale({flip_x ? -1.f : 1.f, flip_y ? 1.f : -1.f, 1.f}),
                      HMath::RotationFromQuaternion({0.f, 0.f, std::sin(a), std::cos(a)}));
  // Quarter turns are exact permutations: sin and cos leave ~1e-7 where 0 and 1 belong, which
  // moves samples off texel centres.
  for (float& v : matrix)
    if (std::fabs(v - std::round(v)) < 1e-5f) v = std::round(v);
}

void SetResultTransform(TRANSFORM_MATRIX t) {
  // The wrapper takes the transform as its input flips and quarter turns.
  const bool known = t >= 0 && t <= 7;
  VkAIWrapper::Instance().SetResultTransformMatrix(known && kInputRows[t].flip_x != 0, false,
                                                   known ? kInputRows[t].rotation_mode : 0);
}

void SyncTextureMatrixFromBuffer() {
  mat_s& tex = g_context.m_tex_mat;
  const mat_s& buf = g_context.m_buf_mat;
  if (!buf.enabled || tex.enabled) return;
  tex.SetInputMatrixState(buf.transform());
}

void SyncBufferMatrixFromTexture() {
  const mat_s& tex = g_context.m_tex_mat;
  mat_s& buf = g_context.m_buf_mat;
  if (!tex.enabled || buf.enabled) return;
  buf.SetInputMatrixState(tex.transform());
  SetResultTransform(buf.transform());
}

const mat_s& DefaultOutputOrientation() {
  static mat_s state = [] {
    mat_s m;
    m.CreateMatrix();  // transform 0 as an input transform: scale (1, -1, 1)
    return m;
  }();
  state.enabled = g_context.m_tex_mat.enabled;
  return state;
}
