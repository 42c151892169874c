#include "animator/animation/record_writes.h"

#include <cstring>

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
  WriteRecords<Record>(bones, out);
  return SameBytes(names, image, bones.size());
}

#if ANIMATOR_AVX_VERSIONS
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
      const __m256 given = _mm256_loadu_ps(reinterpret_cast<float const*>(names + i));
      const __m256 kept = _mm256_loadu_ps(reinterpret_cast<float const*>(image + i * sizeof(std::string)));
      difference = _mm256_or_ps(difference, _mm256_xor_ps(given, kept));
      WriteRecord<Record>(bones[i], out);
      out += Record::kFloats;
    }
    const __m256i bits = _mm256_castps_si256(difference);
    return _mm256_testz_si256(bits, bits) != 0;
  }
}

__attribute__((target("avx"))) bool Mat12(std::span<Node* const> bones, std::string const* names,
                                          unsigned char const* image, float* out) {
  return Folded<nt_Mat12>(bones, names, image, out);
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
