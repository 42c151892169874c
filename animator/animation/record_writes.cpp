#include "animator/animation/record_writes.h"

#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "animator/base/cpu_versions.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace animator {
namespace {

bool SameBytes(std::string const* names, unsigned char const* image, size_t count) {
  return std::memcmp(static_cast<void const*>(names), image, count * sizeof(std::string)) == 0;
}

template <typename Record>
bool Plain(std::span<Node* const> bones, std::string const* names, unsigned char const* image, float* out) {
  WriteEachRecord<Record>(bones, out);
  return SameBytes(names, image, bones.size());
}

#if ANIMATOR_AVX_VERSIONS
// A missing bone's record comes from the identity, whose rows are its columns.
const glm::mat4 kIdentity{1.0f};

__attribute__((target("avx"))) inline float const* Columns(Node const* node) {
  return glm::value_ptr(node ? node->deltaMat : kIdentity);
}

// The half of a register that a blend takes from its second operand.
constexpr int kHighHalf = 0xF0;

// Two bones' records from their column-major matrices: the first bone's columns in the low lanes,
// the second's in the high, one in-lane transpose for both (half the shuffles of one at a time),
// and the 24 floats stored as three whole registers. The lane-crossing shuffles share one port
// with the transpose, so the columns are gathered half by lane swaps of whole-register loads and
// half by blends of loads into both lanes, which the other ports take, and the middle store is a
// blend.
__attribute__((target("avx"))) inline void WriteMat12Pair(float const* a, float const* b, float* out) {
  const __m256 columns01a = _mm256_loadu_ps(a), columns01b = _mm256_loadu_ps(b);
  const __m256 c0 = _mm256_permute2f128_ps(columns01a, columns01b, 0x20);
  const __m256 c1 = _mm256_permute2f128_ps(columns01a, columns01b, 0x31);
  const __m256 c2 = _mm256_blend_ps(_mm256_broadcast_ps(reinterpret_cast<__m128 const*>(a + 8)),
                                    _mm256_broadcast_ps(reinterpret_cast<__m128 const*>(b + 8)), kHighHalf);
  const __m256 c3 = _mm256_blend_ps(_mm256_broadcast_ps(reinterpret_cast<__m128 const*>(a + 12)),
                                    _mm256_broadcast_ps(reinterpret_cast<__m128 const*>(b + 12)), kHighHalf);
  const __m256 low01 = _mm256_unpacklo_ps(c0, c1);   // c0.x c1.x c0.y c1.y
  const __m256 low23 = _mm256_unpacklo_ps(c2, c3);   // c2.x c3.x c2.y c3.y
  const __m256 high01 = _mm256_unpackhi_ps(c0, c1);  // c0.z c1.z c0.w c1.w
  const __m256 high23 = _mm256_unpackhi_ps(c2, c3);
  const __m256 row0 = _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 row1 = _mm256_shuffle_ps(low01, low23, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 row2 = _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(1, 0, 1, 0));
  _mm256_storeu_ps(out, _mm256_permute2f128_ps(row0, row1, 0x20));       // a.row0 a.row1
  _mm256_storeu_ps(out + 8, _mm256_blend_ps(row2, row0, kHighHalf));     // a.row2 b.row0
  _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(row1, row2, 0x31));  // b.row1 b.row2
}

__attribute__((target("avx"))) void Mat12Records(std::span<Node* const> bones, float* out) {
  size_t i = 0;
  for (; i + 2 <= bones.size(); i += 2, out += 2 * nt_Mat12::kFloats)
    WriteMat12Pair(Columns(bones[i]), Columns(bones[i + 1]), out);
  if (i < bones.size()) WriteRecord<nt_Mat12>(bones[i], out);
}
__attribute__((target("default")))
#endif
void Mat12Records(std::span<Node* const> bones, float* out) {
  WriteEachRecord<nt_Mat12>(bones, out);
}

#if ANIMATOR_AVX_VERSIONS
// The running difference with the i-th string's bytes and its kept image.
__attribute__((target("avx"))) inline __m256 AddDifference(__m256 difference, std::string const* names,
                                                           unsigned char const* image, size_t i) {
  const __m256 given = _mm256_loadu_ps(reinterpret_cast<float const*>(names + i));
  const __m256 kept = _mm256_loadu_ps(reinterpret_cast<float const*>(image + i * sizeof(std::string)));
  return _mm256_or_ps(difference, _mm256_xor_ps(given, kept));
}

__attribute__((target("avx"))) inline bool NoDifference(__m256 difference) {
  const __m256i bits = _mm256_castps_si256(difference);
  return _mm256_testz_si256(bits, bits) != 0;
}

// One string's bytes a bone, folded into one difference that is tested once after the loop: the
// comparison then waits on nothing and fills the slots the record writes leave free.
template <typename Record>
__attribute__((target("avx"))) bool Folded(std::span<Node* const> bones, std::string const* names,
                                           unsigned char const* image, float* out) {
  if constexpr (sizeof(std::string) != sizeof(__m256)) {
    return Plain<Record>(bones, names, image, out);
  } else {
    __m256 difference = _mm256_setzero_ps();
    for (size_t i = 0; i < bones.size(); ++i) {
      difference = AddDifference(difference, names, image, i);
      WriteRecord<Record>(bones[i], out);
      out += Record::kFloats;
    }
    return NoDifference(difference);
  }
}

__attribute__((target("avx"))) bool Mat12(std::span<Node* const> bones, std::string const* names,
                                          unsigned char const* image, float* out) {
  if constexpr (sizeof(std::string) != sizeof(__m256)) {
    return Plain<nt_Mat12>(bones, names, image, out);
  } else {
    __m256 difference = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 2 <= bones.size(); i += 2, out += 2 * nt_Mat12::kFloats) {
      difference = AddDifference(AddDifference(difference, names, image, i), names, image, i + 1);
      WriteMat12Pair(Columns(bones[i]), Columns(bones[i + 1]), out);
    }
    if (i < bones.size()) {
      difference = AddDifference(difference, names, image, i);
      WriteRecord<nt_Mat12>(bones[i], out);
    }
    return NoDifference(difference);
  }
}
__attribute__((target("avx"))) bool Mat16(std::span<Node* const> bones, std::string const* names,
                                          unsigned char const* image, float* out) {
  return Folded<nt_Mat16>(bones, names, image, out);
}

__attribute__((target("default")))
#endif
bool Mat12(std::span<Node* const> bones, std::string const* names, unsigned char const* image, float* out) {
  return Plain<nt_Mat12>(bones, names, image, out);
}
#if ANIMATOR_AVX_VERSIONS
__attribute__((target("default")))
#endif
bool Mat16(std::span<Node* const> bones, std::string const* names, unsigned char const* image, float* out) {
  return Plain<nt_Mat16>(bones, names, image, out);
}

}  // namespace

// The version for this processor is chosen by the loader, once.
template <>
void WriteRecords<nt_Mat12>(std::span<Node* const> bones, float* out) {
  Mat12Records(bones, out);
}
template <>
bool WriteRecordsComparing<nt_Mat12>(std::span<Node* const> bones, std::string const* names,
                                     unsigned char const* image, float* out) {
  return Mat12(bones, names, image, out);
}
template <>
bool WriteRecordsComparing<nt_Mat16>(std::span<Node* const> bones, std::string const* names,
                                     unsigned char const* image, float* out) {
  return Mat16(bones, names, image, out);
}

}  // namespace animator
