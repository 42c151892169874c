// GL-frame to tracker (Dde) conversions, and the orientation transforms of points and masks.
#include <algorithm>
#include <cstring>

#include "utils/hmath.h"

using vec = HMath::vec;

namespace {

constexpr float kDdeUnit = 0.01f;  // a GL length L is L / 0.01 in Dde units
// The same shift in both unit systems: 0.037987437 / 0.01 is 3.7987, with the sign turned because
// x is negated on the way to Dde. The mesh conversion adds k times the Dde value, and the
// translation adds the rotated k times the GL value, so the two cancel once a pose is applied to
// the mesh. Change them together, and use one k for both calls.
constexpr float kGLOffsetX = 0.037987437f;
constexpr float kDdeOffsetX = -3.798744f;

// Mirrors act on the source axes and come before the swap; swapping first would mirror the wrong
// axis.
struct OrientFlags {
  bool mirrorX = false;
  bool mirrorY = false;
  bool swap = false;
};

// Key a*100 + b*10 + c; an unknown key is the identity (never a partial state).
OrientFlags FlagsOf(int a, int b, int c) {
  struct Row {
    int key1, key2;
    OrientFlags flags;
  };
  // These rows hold 14 of the 16 keys in range; the other two, 0 and 112, fall through to the
  // identity.
  static const Row kRows[] = {
      {1, 113, {true, false, true}},  {2, 110, {true, true, false}},  {3, 111, {false, true, true}},
      {10, 102, {false, true, false}}, {11, 103, {false, false, true}}, {12, 100, {true, false, false}},
      {13, 101, {true, true, true}},
  };
  // The range check also keeps keys distinct: c = 10 would otherwise read as b = 1, c = 0.
  if (a < 0 || a > 1 || b < 0 || b > 1 || c < 0 || c > 3) return {};
  const int key = a * 100 + b * 10 + c;
  for (const Row& r : kRows)
    if (r.key1 == key || r.key2 == key) return r.flags;
  return {};
}

// Shared body of the pixel and normalised point transforms: mirror about `maxX`/`maxY`, then swap.
void TransformPairs(const float* in, int n, float maxX, float maxY, const OrientFlags& fl, float* out) {
  if (!in || !out || n < 2) return;
  // A trailing unpaired float is neither read nor written.
  for (int i = 0; i + 1 < n; i += 2) {
    // Both coordinates are read before either is written, so `in` and `out` may be the same array.
    // With key 1 and maxX = 3, (0, 0) is mirrored to (3, 0) and swapped to (0, 3).
    const float x = fl.mirrorX ? maxX - in[i] : in[i];
    const float y = fl.mirrorY ? maxY - in[i + 1] : in[i + 1];
    out[i] = fl.swap ? y : x;
    out[i + 1] = fl.swap ? x : y;
  }
}

void MeshVertices(const float* in, int n, float* out, int k, bool keepOrder) {
  if (!in || !out || n < 3) return;
  const size_t count = static_cast<size_t>(n / 3);
  std::vector<glm::vec3> src(count), dst;
  std::memcpy(src.data(), in, count * sizeof(glm::vec3));
  HMath::ConvertGLToDdeMeshVertices(src, dst, keepOrder, k);
  // dst is shorter than src when re-indexing stops at the end of the map; the rest of `out` is
  // then left untouched.
  std::memcpy(out, dst.data(), dst.size() * sizeof(glm::vec3));
}

}  // namespace

void HMath::ConvertGLToDdeRotation(const vec& q, vec& out) {
  out.resize(q.size(), 0.0f);
  // A short q leaves `out` shorter than four, which is how ConvertGLToDdeTranslation notices that
  // it has no rotation.
  if (q.size() < 4) return;
  float rx, ry, rz;
  Quat2Euler(q.data(), &rx, &ry, &rz);
  Euler2Quat(out.data(), -rx, ry, -rz);
}

void HMath::ConvertGLToDdeTranslation(const vec& t, const vec& q, vec& out, int k) {
  out.resize(t.size(), 0.0f);
  if (t.size() < 3) return;
  out[0] = -t[0];
  out[1] = t[1];
  out[2] = -t[2];
  vec qd;
  ConvertGLToDdeRotation(q, qd);
  if (qd.size() < 4) qd = {0, 0, 0, 1};
  const glm::vec3 v(qd[0], qd[1], qd[2]);
  const glm::vec3 o(k * kGLOffsetX, 0.0f, 0.0f);
  const glm::vec3 u = glm::cross(v, o);
  // Rotates o by the converted unit quaternion without building a matrix. For the identity, u is
  // zero and the result is o, so t = 0 with k = 1 gives x = 3.7987.
  const glm::vec3 rotated = o + 2.0f * (qd[3] * u + glm::cross(v, u));
  for (int i = 0; i < 3; ++i) out[i] = (out[i] + rotated[i]) / kDdeUnit;
}

void HMath::ConvertGLToDdeMeshVertices(const std::vector<glm::vec3>& in, std::vector<glm::vec3>& out,
                                       bool keepOrder, int k) {
  // Re-indexing reads the partner vertex: only vertices the map covers, and partners that exist.
  const size_t count = keepOrder ? in.size() : std::min(in.size(), static_cast<size_t>(kVertMirrorMapSize));
  // `out` must not be the same vector as `in` when re-indexing, or later vertices would read
  // partners already converted.
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    size_t s = i;
    if (!keepOrder) {
      const size_t partner = static_cast<size_t>(g_vert_mirror_map[i]);
      // A partner outside the input falls back to the vertex's own index.
      if (partner < in.size()) s = partner;
    }
    const glm::vec3& src = in[s];
    // With k = 1, (0.01, 0.02, 0.03) becomes (-4.7987, 2, -3).
    out[i] = glm::vec3(src.x / -kDdeUnit + k * kDdeOffsetX, src.y / kDdeUnit, src.z / -kDdeUnit);
  }
}

void HMath::KELO_ConvertGLToDdeRotation(const float* q, int n, float* out) {
  if (!q || !out || n < 4) return;  // a quaternion is four floats
  vec r;
  ConvertGLToDdeRotation(vec(q, q + n), r);
  std::copy(r.begin(), r.end(), out);
}

void HMath::KELO_ConvertGLToDdeTranslation(const float* t, int nt, const float* q, int nq, float* out, int k) {
  if (!t || !q || !out || nt < 3 || nq < 4) return;
  vec r;
  ConvertGLToDdeTranslation(vec(t, t + nt), vec(q, q + nq), r, k);
  // r has nt elements, so `out` needs room for nt floats, not just three.
  std::copy(r.begin(), r.end(), out);
}

void HMath::KELO_ConvertGLToDdeMeshVertices(const float* in, int n, float* out, int k) {
  MeshVertices(in, n, out, k, false);
}

// Keeps the source order; the variant without Mirror in its name is the one that applies the
// mirror map.
void HMath::KELO_ConvertGLToDdeMeshVerticesMirror(const float* in, int n, float* out, int k) {
  MeshVertices(in, n, out, k, true);
}

void HMath::KELO_PointsTransform(const float* in, int n, int W, int H, int a, int b, int c, float* out) {
  TransformPairs(in, n, static_cast<float>(W - 1), static_cast<float>(H - 1), FlagsOf(a, b, c), out);
}

void HMath::KELO_PointsTransform_math(const float* in, int n, int W, int H, int a, int b, int c, float* out) {
  KELO_PointsTransform(in, n, W, H, a, b, c, out);
}

void HMath::PointsTransformOnGrid(const float* in, int n, int W, int H, int a, int b, int c, float* out) {
  // Mirrors about the full size, for grid lines rather than pixel centres: with W = 640, x = 0
  // goes to 640 here and to 639 in KELO_PointsTransform.
  TransformPairs(in, n, static_cast<float>(W), static_cast<float>(H), FlagsOf(a, b, c), out);
}

void HMath::KELO_PointsTransformNormalized(const float* in, int n, int a, int b, int c, float* out) {
  TransformPairs(in, n, 1.0f, 1.0f, FlagsOf(a, b, c), out);
}

void HMath::KELO_MaskTransform(const float* in, int W, int H, int a, int b, int c, float* out) {
  if (!in || !out || W <= 0 || H <= 0) return;
  const OrientFlags fl = FlagsOf(a, b, c);
  // Every valid key with a quarter turn swaps, so the row length follows the swap flag.
  const size_t w = static_cast<size_t>(W), h = static_cast<size_t>(H);
  const size_t rowLength = fl.swap ? h : w;
  for (size_t y = 0; y < h; ++y) {
    const size_t yy = fl.mirrorY ? h - 1 - y : y;
    for (size_t x = 0; x < w; ++x) {
      const size_t xx = fl.mirrorX ? w - 1 - x : x;
      // For W = 3, H = 2 and key 1, pixel (0, 0) has xx = 2 and lands at 2 * 2 + 0 = 4, the start
      // of the last row of a result 2 wide and 3 tall.
      const size_t dst = fl.swap ? xx * rowLength + yy : yy * rowLength + xx;
      out[dst] = in[y * w + x];
    }
  }
}
