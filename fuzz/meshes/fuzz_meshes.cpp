/*
 * Hands libFuzzer's inputs to the shared mesh entry, with logging quietened first.
 */
#include "mesh_fuzz_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MeshFuzzQuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return MeshFuzzOne(data, size); }
