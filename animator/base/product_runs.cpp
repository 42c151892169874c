#include "animator/base/product_runs.h"

#include "animator/base/cpu_versions.h"
#include "animator/base/transform.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace animator {

#if ANIMATOR_AVX_VERSIONS
namespace {

// Two columns of a x b at once, c and c + 1 in the low and high halves, with multiply's products
// and sums in multiply's order: a's columns stand in both halves, and each half takes its own
// column's entry of b.
__attribute__((target("avx"))) inline __m256 TwoColumns(__m256 const (&a)[4], float const* b) {
  const __m256 columns = _mm256_loadu_ps(b);
  __m256 sum = _mm256_mul_ps(a[0], _mm256_permute_ps(columns, _MM_SHUFFLE(0, 0, 0, 0)));
  sum = _mm256_add_ps(sum, _mm256_mul_ps(a[1], _mm256_permute_ps(columns, _MM_SHUFFLE(1, 1, 1, 1))));
  sum = _mm256_add_ps(sum, _mm256_mul_ps(a[2], _mm256_permute_ps(columns, _MM_SHUFFLE(2, 2, 2, 2))));
  return _mm256_add_ps(sum, _mm256_mul_ps(a[3], _mm256_permute_ps(columns, _MM_SHUFFLE(3, 3, 3, 3))));
}

__attribute__((target("avx"))) void MultiplyEach(MatrixProduct const* products, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const float* pa = &(*products[i].a)[0][0];
    const float* pb = &(*products[i].b)[0][0];
    float* po = &(*products[i].out)[0][0];
    const __m256 a[4] = {_mm256_broadcast_ps(reinterpret_cast<__m128 const*>(pa)),
                         _mm256_broadcast_ps(reinterpret_cast<__m128 const*>(pa + 4)),
                         _mm256_broadcast_ps(reinterpret_cast<__m128 const*>(pa + 8)),
                         _mm256_broadcast_ps(reinterpret_cast<__m128 const*>(pa + 12))};
    // All of b is read before out is written, so out may be b.
    const __m256 low = TwoColumns(a, pb), high = TwoColumns(a, pb + 8);
    _mm256_storeu_ps(po, low);
    _mm256_storeu_ps(po + 8, high);
  }
}

__attribute__((target("default")))
#else
namespace {
#endif
void MultiplyEach(MatrixProduct const* products, size_t n) {
  for (size_t i = 0; i < n; ++i) multiply(*products[i].a, *products[i].b, *products[i].out);
}

}  // namespace

// The version for this processor is chosen by the loader, once.
void multiply_each(MatrixProduct const* products, size_t n) { MultiplyEach(products, n); }

}  // namespace animator
