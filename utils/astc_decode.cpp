/*
 * Decodes a block-compressed image into the caller's pixels through astcenc, on the calling
 * thread. Control passes a row of gates before any block is read: dimensions and pointers, codec
 * configuration, input length, then context allocation. Each gate reports its own failure and
 * returns 0. The codec context lives only within one call, so calls share no state here.
 */
#include "utils/astc_decode.h"

#include <astcenc.h>

#include <cstdio>

#include "utils/log.h"

namespace {

constexpr int kMaxAstcDimension = 16384;

}  // namespace

int decode_astc(int width, int height, int blockWidth, int blockHeight, const uint8_t* data,
                int dataSize, uint32_t* pixels) {
  if (width <= 0 || height <= 0 || width > kMaxAstcDimension || height > kMaxAstcDimension ||
      !data || !pixels || dataSize < 0) {
    KLOGE(LOG_MODULE_KELO, "ASTC image {} x {} refused", width, height);
    return 0;
  }
  astcenc_config config;
  astcenc_error status =
      astcenc_config_init(ASTCENC_PRF_LDR, static_cast<unsigned>(blockWidth),
                          static_cast<unsigned>(blockHeight), 1, 0.0f, ASTCENC_FLG_DECOMPRESS_ONLY,
                          &config);
  if (status == ASTCENC_ERR_BAD_CPU_FLOAT) {
    std::puts("ERROR: astcenc must not be compiled with -ffast-math");
    return 0;
  }
  if (status == ASTCENC_ERR_BAD_CPU_ISA) {
    std::puts("ERROR: Required SIMD ISA support missing on this CPU");
    return 0;
  }
  // This has to come before the block count below, which divides by both block sizes: a size of 0
  // ends here.
  if (status == ASTCENC_ERR_BAD_BLOCK_SIZE) {
    std::printf("ERROR: Block size '%d %d' is invalid\n", blockWidth, blockHeight);
    return 0;
  }
  if (status != ASTCENC_SUCCESS) {
    std::printf("ERROR: Init config failed with %s\n", astcenc_get_error_string(status));
    return 0;
  }
  // The library reads whole blocks; a short buffer is refused before it is touched.
  const int64_t blocks = int64_t{(width + blockWidth - 1) / blockWidth} *
                         ((height + blockHeight - 1) / blockHeight);
  // For example, 10 x 10 pixels in 4 x 4 blocks take 3 * 3 = 9 blocks, or 144 bytes. A longer
  // buffer passes.
  if (blocks * 16 > dataSize) {
    KLOGE(LOG_MODULE_KELO, "ASTC data of {} bytes, {} needed", dataSize, blocks * 16);
    return 0;
  }

  astcenc_context* context = nullptr;
  // One thread is asked for, so the decompress call below is the whole job and passes thread index
  // 0.
  status = astcenc_context_alloc(&config, 1, &context);
  if (status != ASTCENC_SUCCESS) {
    std::printf("ERROR: Codec context alloc failed: %s\n", astcenc_get_error_string(status));
    return 0;
  }
  void* slices[1] = {pixels};
  astcenc_image image{static_cast<unsigned>(width), static_cast<unsigned>(height), 1,
                      ASTCENC_TYPE_U8, slices};
  const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  status = astcenc_decompress_image(context, data, static_cast<size_t>(dataSize), &image,
                                    &swizzle, 0);
  // A failure here does not return at once, so the context is freed on both paths.
  if (status != ASTCENC_SUCCESS)
    std::printf("ERROR: Codec decompress failed: %s\n", astcenc_get_error_string(status));
  astcenc_context_free(context);
  return status == ASTCENC_SUCCESS ? 1 : 0;
}
