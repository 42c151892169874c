#pragma once

// Whether functions carry an AVX version beside the default one, which the loader chooses between
// through an ifunc resolver. The ThreadSanitizer runtime cannot run such a resolver before it has
// started, so its build keeps the default version alone.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ANIMATOR_AVX_VERSIONS 1
#else
#define ANIMATOR_AVX_VERSIONS 0
#endif
