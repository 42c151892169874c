/*
 * Turns flip and quarter-turn settings into matrices and keeps the texture and buffer input states
 * in g_context in step. The setters funnel through one helper that looks the transform up in a
 * table and rebuilds the matrix. Before an input, the synchronisation first refreshes states that
 * were copied from the other side, then fills a disabled state from an enabled one. When this
 * changes the buffer state, the AI wrapper is told as well. FrameInputMatrices wraps that step so
 * that a frame which does not call Keep leaves both states as they were.
 */
#include "core/frame/frame_transform.h"

#include <cmath>

#include "core/api/frame_formats.h"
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
  // An out-of-range t indexes no row: the flips and rotation mode already in m stay, and the
  // matrix is rebuilt from them.
  if (t >= 0 && t <= 7) {
    m.flip_x = rows[t].flip_x;
    m.flip_y = 0;
    m.rotation_mode = rows[t].rotation_mode;
  }
  KLOGD(LOG_MODULE_PIPE, "{}: flip_x = {}, flip_y = {}, rotation_mode = {}", who, m.flip_x, m.flip_y,
        m.rotation_mode);
  m.enabled = 1;
  m.flag = 0;
  // A direct set ends any following, so the state stops tracking its source. CopyInto relies on
  // this order and sets follows back to 1 afterwards.
  m.follows = 0;
  m.CreateMatrix();
}

}  // namespace

void mat_s::SetInputMatrix(int flipX, int flipY, int rotationMode) {
  int t = 0;
  // A negative flip or a rotation outside 0 to 3 selects transform 0. Otherwise a vertical flip is
  // folded into the other two values: flipX 0, flipY 1, rotation 1 gives index 6, whose row is
  // flip_x 1 with rotation mode 3.
  if (flipX >= 0 && flipY >= 0 && rotationMode >= 0 && rotationMode <= 3)
    t = kInputSelect[flipX > 0][flipY > 0][rotationMode];
  SetInputMatrixState(static_cast<TRANSFORM_MATRIX>(t));
}

void mat_s::SetInputMatrixState(TRANSFORM_MATRIX t) { SetState(*this, t, kInputRows, "SetInputMatrixState"); }

void mat_s::SetOutputMatrixState(TRANSFORM_MATRIX t) { SetState(*this, t, kOutputRows, "SetOutputMatrixState"); }

void mat_s::CreateMatrix() {
  // A quaternion takes half the angle, so modes 1, 2 and 3 turn by 270, 180 and 90 degrees about
  // z. Mode 2, for example, has a = pi/2 and gives (0, 0, 1, 0), a half turn.
  static constexpr float kHalfAngles[4] = {0.f, 3.f * float(M_PI) / 4.f, float(M_PI) / 2.f, float(M_PI) / 4.f};
  const float a = rotation_mode >= 0 && rotation_mode <= 3 ? kHalfAngles[rotation_mode] : 0.f;
  // The y scale is -1 when flip_y is 0, so even an unflipped, unturned state yields scale (1, -1,
  // 1).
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

namespace {

// The copy takes the source's transform, as the synchronisation's first copy did.
void CopyInto(mat_s& copy, const mat_s& source) {
  copy.SetInputMatrixState(source.transform());
  copy.follows = 1;
}

bool FollowChanges(const mat_s& copy, const mat_s& source) {
  return copy.follows && (!source.enabled || copy.transform() != source.transform());
}

// A copy whose source changed since: the source's new transform, or off with it.
bool FollowSource(mat_s& copy, const mat_s& source) {
  if (!FollowChanges(copy, source)) return false;
  if (source.enabled) {
    CopyInto(copy, source);
  } else {
    // Switched off and no longer following, the copy can be filled again by a later
    // synchronisation, which needs its destination disabled.
    copy.enabled = 0;
    copy.follows = 0;
  }
  return true;
}

enum class SyncSide { kNone, kBuffer, kTexture };

SyncSide SideOf(int in_format) {
  switch (in_format) {
    case FRAME_FORMAT_BGRA_BUFFER: case FRAME_FORMAT_NV21_BUFFER: case FRAME_FORMAT_RGBA_BUFFER:
    case FRAME_FORMAT_NV12_PLANES: case FRAME_FORMAT_AVATAR_INFO: case FRAME_FORMAT_I420_BUFFER:
    case FRAME_FORMAT_NONE:
      return SyncSide::kBuffer;
    case FRAME_FORMAT_TEXTURE: case FRAME_FORMAT_EXTERNAL_TEXTURE:
      return SyncSide::kTexture;
    default:
      return SyncSide::kNone;
  }
}

// Whether SyncInputMatrices would change either state.
bool SyncChanges(int in_format) {
  const mat_s& tex = g_context.m_tex_mat;
  const mat_s& buf = g_context.m_buf_mat;
  if (FollowChanges(tex, buf) || FollowChanges(buf, tex)) return true;
  switch (SideOf(in_format)) {
    case SyncSide::kBuffer: return buf.enabled && !tex.enabled;
    case SyncSide::kTexture: return tex.enabled && !buf.enabled;
    case SyncSide::kNone: return false;
  }
  return false;
}

void SyncTextureMatrixFromBuffer() {
  mat_s& tex = g_context.m_tex_mat;
  const mat_s& buf = g_context.m_buf_mat;
  if (!buf.enabled || tex.enabled) return;
  CopyInto(tex, buf);
}

void SyncBufferMatrixFromTexture() {
  const mat_s& tex = g_context.m_tex_mat;
  mat_s& buf = g_context.m_buf_mat;
  if (!tex.enabled || buf.enabled) return;
  CopyInto(buf, tex);
  SetResultTransform(buf.transform());
}

void FollowCopiedMatrices() {
  mat_s& tex = g_context.m_tex_mat;
  mat_s& buf = g_context.m_buf_mat;
  FollowSource(tex, buf);
  // The wrapper mirrors the buffer state, so it hears of this change but not of one to the texture
  // state. A buffer that went off is reported as TRANSFORM_TURN_0.
  if (FollowSource(buf, tex)) SetResultTransform(buf.enabled ? buf.transform() : TRANSFORM_TURN_0);
}

}  // namespace

void SyncInputMatrices(int in_format) {
  // Following comes first. Otherwise a texture copy whose buffer source had just been disabled
  // would still be enabled, and a texture format would copy the stale transform back into the
  // buffer.
  FollowCopiedMatrices();
  switch (SideOf(in_format)) {
    case SyncSide::kBuffer: SyncTextureMatrixFromBuffer(); break;
    case SyncSide::kTexture: SyncBufferMatrixFromTexture(); break;
    case SyncSide::kNone: break;
  }
}

FrameInputMatrices::FrameInputMatrices(int in_format) {
  if (!SyncChanges(in_format)) return;
  // The snapshot has to precede the synchronisation, which overwrites these states in place.
  before_ = Before{g_context.m_tex_mat, g_context.m_buf_mat};
  SyncInputMatrices(in_format);
}

FrameInputMatrices::~FrameInputMatrices() {
  if (!before_) return;
  const mat_s& buffer = before_->buffer;
  // Compared before the restore below, after which the difference could no longer be seen.
  const bool result_changed =
      buffer.enabled != g_context.m_buf_mat.enabled || buffer.transform() != g_context.m_buf_mat.transform();
  g_context.m_tex_mat = before_->texture;
  g_context.m_buf_mat = buffer;
  if (result_changed) SetResultTransform(buffer.enabled ? buffer.transform() : TRANSFORM_TURN_0);
}

const mat_s& DefaultOutputOrientation() {
  // Allocated once and not deleted, so the reference stays valid until the process ends. Callers
  // share the one object, and each call refreshes its enabled flag from the texture matrix.
  static auto& state = *new mat_s([] {
    mat_s m;
    m.CreateMatrix();  // transform 0 as an input transform: scale (1, -1, 1)
    return m;
  }());
  state.enabled = g_context.m_tex_mat.enabled;
  return state;
}
