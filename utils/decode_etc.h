// Software decoders of ETC1, ETC2 RGB and ETC2 RGBA8 (EAC alpha) blocks, for drivers that
// refuse those formats. Output pixels hold R in bits 0-7, G 8-15, B 16-23, A 24-31.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/kelo_api.h"

// Each image decoder checks that `blocks` holds ceil(width / 4) * ceil(height / 4) blocks
// (8 bytes each for ETC, 16 for ETC2 RGBA8) within blocksSize and writes exactly
// width * height pixels, which the caller provides. Returns 1 when decoded (also for an empty
// image), 0 for a refused call (null pointers, negative or oversized dimensions, short input),
// which writes nothing.
KELO_C_API int decode_etc(int width, int height, const uint8_t* blocks, size_t blocksSize,
                          uint32_t* pixels);
KELO_C_API int decode_etc_eac(int width, int height, const uint8_t* blocks, size_t blocksSize,
                              uint32_t* pixels);

// The 8 bytes of one ETC block, most significant byte first.
struct EtcData {
  uint8_t bytes[8];
};

// Largest width and height the image decoders accept.
constexpr int kMaxEtcDimension = 16384;

// 16 pixels of one 8-byte colour block, row-major within the block, alpha bits 0.
void decode_etc_block(const char* block, uint32_t* out16);
// ORs the alpha of one 8-byte EAC block into bits 24-31 of the 16 pixels given.
void decode_eac_block(const char* block, uint32_t* out16);
// 0 individual, 1 differential, 2 T, 3 H, 4 planar.
int get_etc_mode(const EtcData* block);
void decode_individual(const EtcData* block, uint32_t* out16);
void decode_differential(const EtcData* block, uint32_t* out16);
void decode_t(const EtcData* block, uint32_t* out16);
void decode_h(const EtcData* block, uint32_t* out16);
void decode_planar(const EtcData* block, uint32_t* out16);
int clamp_uint8(int value);
