/* CoreFoundation's clock as far as the frame-time probe reads it: seconds of a monotonic clock
   (only differences are used). */
#pragma once

#include <time.h>

typedef double CFAbsoluteTime;

static inline CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
