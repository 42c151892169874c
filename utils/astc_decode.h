// LDR ASTC images decoded in software by astc-encoder, for drivers that refuse ASTC.
#pragma once

#include <cstdint>

#include "utils/kelo_api.h"

// Decodes ceil(width / blockWidth) * ceil(height / blockHeight) 16-byte blocks from
// data[0 .. dataSize) into width * height RGBA8 pixels (R in bits 0-7). Returns 1 when
// decoded, 0 when refused or failed; errors are printed to standard output and leave
// `pixels` as the caller filled it.
KELO_C_API int decode_astc(int width, int height, int blockWidth, int blockHeight,
                           const uint8_t* data, int dataSize, uint32_t* pixels);
