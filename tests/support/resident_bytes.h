// What the process holds in memory now, for the tests that bound what an item keeps.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// GCC's sanitizer runtime has these but ships no header for them.
extern "C" void __sanitizer_purge_allocator();
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kelo::test {

// Resident bytes (AddressSanitizer first gives back the freed blocks it keeps aside).
inline uint64_t ResidentBytes() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_purge_allocator();
#endif
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

// The bytes the process has allocated and not freed, as its allocator counts them (the C library's,
// or the sanitizer's): unlike resident memory, no page an allocator keeps back counts.
inline uint64_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return uint64_t(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return uint64_t(info.uordblks + info.hblkhd);
#endif
}

// The most the process has held at once since the last ResetPeakResident (or its start): what the
// kernel counts, so a peak between two looks is not missed.
inline uint64_t PeakResidentBytes() {
  unsigned long kib = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %lu kB", &kib) == 1) break;
    std::fclose(f);
  }
  return uint64_t(kib) * 1024;
}

inline void ResetPeakResident() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

}  // namespace kelo::test
