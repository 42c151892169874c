// Projection, look-at, object and eye-gaze matrices and the orientation records of a frame.
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "utils/hmath.h"

using vec = HMath::vec;

namespace {

// Builds the camera matrices of a frame, column-major, as flat vectors or glm types. The oriented
// projections share one path: swap the frame size on quarter turns, fetch a 2x2 block for the
// mode, scale it by focal length, field of view or frame size, then add a depth part. In a mode
// the low two bits count quarter turns, 4 mirrors x and 8 mirrors y. View and object matrices
// chain Mul, whose left argument acts first.
constexpr float kHalfDegToRad = 0.008726646f;  // pi / 360

vec FromGlm(const glm::mat4& m) {
  const float* p = glm::value_ptr(m);
  return vec(p, p + 16);
}

// w takes z, so visible points have positive z, and depth runs from -1 at n to 1 at f. With n = 1
// and f = 3, M[10] = 2 and M[14] = -3: z = 1 gives -1 / 1, z = 3 gives 3 / 3. n and f must differ.
void DepthLH(vec& M, float n, float f) {
  M[10] = (n + f) / (f - n);
  M[11] = 1.0f;
  M[14] = -2.0f * f * n / (f - n);
  M[15] = 0.0f;
}

// Same depth range for a camera looking down -z: w takes -z, so z = -n lands on -1 and z = -f on
// 1.
void DepthRH(vec& M, float n, float f) {
  M[10] = -(n + f) / (f - n);
  M[11] = -1.0f;
  M[14] = -2.0f * f * n / (f - n);
  M[15] = 0.0f;
}

// Cotangent of half a field of view given in degrees.
float Cot(float fov) { return 1.0f / std::tan(fov * 3.1415927f / 360.0f); }

bool QuarterTurn(int rotation) { return (rotation & 3) == 1 || (rotation & 3) == 3; }


// Width and height of the frame after its rotation.
void Oriented(int width, int height, int rotation, float& W, float& H) {
  W = static_cast<float>(width);
  H = static_cast<float>(height);
  if (QuarterTurn(rotation)) std::swap(W, H);
}

// The same for sizes given as floats, truncated as floats: a float beyond the int range has no
// int value.
void Oriented(float width, float height, int rotation, float& W, float& H) {
  W = std::trunc(width);
  H = std::trunc(height);
  if (QuarterTurn(rotation)) std::swap(W, H);
}

// The caller's 4-float block when it has one, else the mode's.
vec BlockOf(int mode, const vec& block) { return block.size() >= 4 ? block : HMath::OrientationBlock(mode); }

// The intrinsics frame shared by the camera projections: block scaled by sx on column 0, sy on column 1.
vec Intrinsics(const vec& r, float sx, float sy) {
  vec M(16, 0.0f);
  // sx reaches clip x and sy clip y, after the block has turned the camera axes; both scales
  // therefore come from the already swapped W and H.
  M[0] = r[0] * sx;
  M[1] = r[1] * sy;
  M[4] = r[2] * sx;
  M[5] = r[3] * sy;
  return M;
}

// The field of view spans the shorter side.
void FovScales(float W, float H, float c, float& sx, float& sy) {
  if (H < W) {
    sx = H * c / W;
    sy = c;
  } else {
    sx = c;
    sy = W * c / H;
  }
}

glm::vec3 V3OrZero(const vec& v) { return v.size() >= 3 ? glm::vec3(v[0], v[1], v[2]) : glm::vec3(0.0f); }

// The 2x2 rotation of each quarter turn.
constexpr float kQuarterTurns[4][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};

glm::vec4 Block4(int mode) {
  const float* b = kQuarterTurns[mode & 3];
  glm::vec4 r(b[0], b[1], b[2], b[3]);
  // Negating r[0] and r[2] mirrors the turned x, so flips come after the turn: mode 5 takes (0, 1,
  // -1, 0) to (0, 1, 1, 0).
  if (mode & 4) {
    r[0] = -r[0];
    r[2] = -r[2];
  }
  if (mode & 8) {
    r[1] = -r[1];
    r[3] = -r[3];
  }
  return r;
}

}  // namespace

vec HMath::OrientationBlock(int mode) {
  const glm::vec4 r = Block4(mode);
  return vec{r[0], r[1], r[2], r[3]};
}

vec HMath::Projection(float fov, float aspect, float n, float f) {
  const float t = std::tan(fov * kHalfDegToRad);
  vec M(16, 0.0f);
  // aspect is width over height here: 90 degrees and 1.6 give M[0] = 0.625 and M[5] = 1.
  M[0] = (1.0f / t) / aspect;
  M[5] = 1.0f / t;
  DepthLH(M, n, f);
  return M;
}

vec HMath::CreateProjectionMatrixFromFOVAndAspect(float fov, float aspect, float n, float f) {
  const float t = std::tan(fov * kHalfDegToRad);
  vec M(16, 0.0f);
  // aspect is height over width here, the reciprocal of what Projection takes, since dividing by 1
  // / aspect multiplies.
  M[0] = (1.0f / t) / (1.0f / aspect);
  M[5] = 1.0f / t;
  DepthLH(M, n, f);
  return M;
}

vec HMath::NonFace_CreateProjectionMatrixFromFOVAndAspect(float fov, float aspect, float n, float f) {
  const float c = Cot(fov);
  vec M(16, 0.0f);
  M[0] = aspect * c;
  M[5] = c;
  DepthLH(M, n, f);
  return M;
}

vec HMath::CreateVerdaneProjectionMatrix(int width, int height, int rotation, int mode, float focal, float n,
                                         float f, const vec& block) {
  float W, H;
  Oriented(width, height, rotation, W, H);
  vec M = Intrinsics(BlockOf(mode, block), (-2.0f * focal) / W, (-2.0f * focal) / H);
  DepthLH(M, n, f);
  return M;
}

vec HMath::CreateProjectionMatrix(float width, float height, int rotation, int mode, float focal, float n,
                                  float f, const vec& block, bool flipY) {
  float W, H;
  Oriented(width, height, rotation, W, H);
  float sy = (-2.0f * focal) / H;
  if (flipY) sy = -sy;
  vec M = Intrinsics(BlockOf(mode, block), (-2.0f * focal) / W, sy);
  DepthLH(M, n, f);
  return M;
}

vec HMath::CreateProjectionMatrixRH(float width, float height, int rotation, int mode, float focal, float n,
                                    float f, const vec& block) {
  float W, H;
  Oriented(width, height, rotation, W, H);
  vec M = Intrinsics(BlockOf(mode, block), (2.0f * focal) / W, (2.0f * focal) / H);
  DepthRH(M, n, f);
  return M;
}

vec HMath::CreateProjectionMatrix_GL(float width, float height, int rotation, int mode, float fov, float n,
                                     float f, const vec& block) {
  float W, H, sx, sy;
  Oriented(width, height, rotation, W, H);
  FovScales(W, H, Cot(fov), sx, sy);
  vec M = Intrinsics(BlockOf(mode, block), sx, sy);
  DepthRH(M, n, f);
  return M;
}

vec HMath::CreateProjectionMatrix_FOV(float fov, float n, float f, int overrideMode, int width, int height,
                                      int rotation, int mode, bool flipY) {
  float W, H, sx, sy;
  Oriented(width, height, rotation, W, H);
  FovScales(W, H, -Cot(fov), sx, sy);
  if (flipY) sy = -sy;
  // 0 means no override, so an override cannot ask for plain mode 0; CreateProjectionMatrix_FOV_GL
  // uses -1 as its marker instead.
  vec M = Intrinsics(OrientationBlock(overrideMode != 0 ? overrideMode : mode), sx, sy);
  DepthLH(M, n, f);
  return M;
}

vec HMath::CreateProjectionMatrix_FOV_GL(float fov, int width, int height, float n, float f, int overrideMode,
                                         int rotation, int mode) {
  glm::mat4 M;
  CreateProjectionMatrix_FOV_GL(fov, width, height, n, f, overrideMode, rotation, mode, M);
  return FromGlm(M);
}

void HMath::CreateProjectionMatrix_FOV_GL(float fov, int width, int height, float n, float f, int overrideMode,
                                          int rotation, int mode, glm::mat4& out) {
  float W, H, sx, sy;
  Oriented(width, height, rotation, W, H);
  FovScales(W, H, Cot(fov), sx, sy);
  // -1 means no override here and 0 is a real mode. Block4 and the out parameter keep this path
  // free of heap allocation.
  const glm::vec4 r = Block4(overrideMode != -1 ? overrideMode : mode);
  out = glm::mat4(0.0f);
  // Each scale follows the camera column, where Intrinsics scales by clip row. For mode 1 this
  // puts sx in out[0][1] and -sy in out[1][0]; Intrinsics would put sy and -sx there.
  out[0][0] = r[0] * sx;
  out[0][1] = r[1] * sx;
  out[1][0] = r[2] * sy;
  out[1][1] = r[3] * sy;
  out[2][2] = -(n + f) / (f - n);
  out[2][3] = -1.0f;
  out[3][2] = -2.0f * f * n / (f - n);
  out[3][3] = 0.0f;
}

vec HMath::CreateProjectionMatrix_Orth(float width, float height, int a, int b, int c, float n, float f) {
  // a + b turns as a - (-b); -b itself wraps.
  float W, H;
  Oriented(width, height, TurnDifference(a, static_cast<int>(0u - static_cast<unsigned>(b))), W, H);
  const vec r = OrientationBlock(OrientationMode(c, a, b));
  vec M(16, 0.0f);
  // r[1] and r[2] trade places compared with Intrinsics, so the block acts transposed. With n = 1
  // and f = 3, z = 1 maps to 1 and z = 3 to -1.
  M[0] = r[0] * (2.0f / W);
  M[1] = r[2] * (2.0f / H);
  M[4] = r[1] * (2.0f / W);
  M[5] = r[3] * (2.0f / H);
  M[10] = 2.0f / (n - f);
  M[14] = (n + f) / (f - n);
  M[15] = 1.0f;
  return M;
}

vec HMath::GLM_Ortho(float aspectW, float aspectH, float size, float n, float f) {
  vec M(16, 0.0f);
  M[0] = 2.0f / size;
  // size is the visible width and the height follows from the aspect: 16, 9 and size 4 give scales
  // 0.5 and 0.889, a height of 2.25.
  M[5] = (aspectW / aspectH) * (2.0f / size);
  M[10] = -2.0f / (f - n);
  M[14] = -(n + f) / (f - n);
  M[15] = 1.0f;
  return M;
}

vec HMath::LookAt(const vec& eye, const vec& target, const vec& up, float handedness) {
  // A handedness within 1e-6 of 1 gives sigma 1 and an fw from target to eye; 0 or 2, for example,
  // turns fw towards the target.
  const float sigma = std::fabs(handedness - 1.0f) > 1e-6f ? -1.0f : 1.0f;
  const glm::vec3 e(eye[0], eye[1], eye[2]);
  const glm::vec3 fw = glm::normalize(sigma * (e - glm::vec3(target[0], target[1], target[2])));
  const glm::vec3 s = glm::normalize(glm::cross(glm::vec3(up[0], up[1], up[2]), fw));
  const glm::vec3 u = glm::cross(fw, s);
  return {s.x, u.x, fw.x, 0, s.y, u.y, fw.y, 0, s.z, u.z, fw.z, 0,
          sigma * glm::dot(e, s), sigma * glm::dot(e, u), sigma * glm::dot(e, fw), 1};
}

vec HMath::LookAtRH(const vec& eye, const vec& target, const vec& up) { return GLM_LookAtRH(eye, target, up); }

vec HMath::GLM_LookAtLH(const vec& eye, const vec& target, const vec& up) {
  return FromGlm(glm::lookAtLH(V3OrZero(eye), V3OrZero(target), V3OrZero(up)));
}

vec HMath::GLM_LookAtRH(const vec& eye, const vec& target, const vec& up) {
  return FromGlm(glm::lookAtRH(V3OrZero(eye), V3OrZero(target), V3OrZero(up)));
}

vec HMath::CreateViewMatrix(const vec& q, const vec& t) { return Mul(RotationFromQuaternion(q), Translate(t)); }

vec HMath::CreateMatrix(const vec& s, const vec& q, const vec& t) {
  return Mul(Mul(Scale(s), RotationFromQuaternion(q)), Translate(t));
}

vec HMath::CreateEyeMatrix_EXT(const vec& gaze) {
  // RotateAtoB's matrix carries its second direction to its first, so the negated gaze comes out
  // positive: gaze (1, 0) sends -z to about (0.62, 0, -0.78). A zero gaze gives the identity.
  const glm::vec3 n = glm::normalize(glm::vec3(-0.8f * gaze[0], -0.4f * gaze[1], -1.0f));
  return RotateAtoB({0.0f, 0.0f, -1.0f}, {n.x, n.y, n.z});
}

vec HMath::CreateEyeMatrix(const vec& centre, const vec& gaze) {
  const vec R = CreateEyeMatrix_EXT(gaze);
  // Moves the centre to the origin, turns and moves back, so the centre itself stays put.
  return Mul(Mul(Translate({-centre[0], -centre[1], -centre[2]}), R), Translate(centre));
}

ARInfo HMath::getARInfo(int width, int height, int mode, bool mirrorColumns) {
  ARInfo info;
  const bool quarter = QuarterTurn(mode);
  info.width = quarter ? height : width;
  info.height = quarter ? width : height;
  const float* base = kQuarterTurns[mode & 3];  // read in place: this runs every frame
  for (int i = 0; i < 4; ++i) info.rotation[i] = base[i];
  // Mirror x flips the first column (or row), mirror y the second.
  const int x0 = 0, x1 = mirrorColumns ? 2 : 1, y0 = mirrorColumns ? 1 : 2, y1 = 3;
  // Mode 5 gives (0, 1, 1, 0) with mirrorColumns, as in Block4, and (0, -1, -1, 0) without.
  if (mode & 4) {
    info.rotation[x0] = -info.rotation[x0];
    info.rotation[x1] = -info.rotation[x1];
  }
  if (mode & 8) {
    info.rotation[y0] = -info.rotation[y0];
    info.rotation[y1] = -info.rotation[y1];
  }
  return info;
}

glm::mat2 HMath::GetTransformMat(int rotation, int flipX, int flipY) {
  glm::vec2 c0(1, 0), c1(0, 1);
  // rotation is not masked here: 4 or -1 takes the default and leaves the identity, unlike in
  // QuarterTurn and Block4.
  switch (rotation) {
    case 1: c0 = {0, 1}; c1 = {-1, 0}; break;
    case 2: c0 = {-1, 0}; c1 = {0, -1}; break;
    case 3: c0 = {0, -1}; c1 = {1, 0}; break;
    default: break;
  }
  if (flipX) {
    c0.x = -c0.x;
    c1.x = -c1.x;
  }
  if (flipY) {
    c0.y = -c0.y;
    c1.y = -c1.y;
  }
  return glm::mat2(c0, c1);
}
