/* Frame formats shared by the input and output of every render call, the records some of them
   point to, the image codes handed to the AI library with a frame, and the input and output
   transforms. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The input and output matrices: a mirror and a quarter-turn count; shaders apply the matrix
   about the texture centre. */
#ifdef __cplusplus
enum TRANSFORM_MATRIX : int32_t {
#else
enum TRANSFORM_MATRIX {
#endif
  TRANSFORM_TURN_0 = 0,
  TRANSFORM_TURN_1 = 1,
  TRANSFORM_TURN_2 = 2,
  TRANSFORM_TURN_3 = 3,
  TRANSFORM_FLIP_Y = 4,
  TRANSFORM_FLIP_X = 5,
  TRANSFORM_FLIP_Y_TURN_1 = 6,
  TRANSFORM_FLIP_X_TURN_1 = 7,
};
#ifndef __cplusplus
typedef enum TRANSFORM_MATRIX TRANSFORM_MATRIX;
#endif

/* One enumeration for input and output: the same number is the same pixel layout both ways. */
enum FRAME_FORMAT {
  FRAME_FORMAT_BGRA_BUFFER = 0,
  FRAME_FORMAT_TEXTURE = 1,
  FRAME_FORMAT_NV21_BUFFER = 2,
  FRAME_FORMAT_HOST_FRAMEBUFFER = 3,
  FRAME_FORMAT_RGBA_BUFFER = 4,
  FRAME_FORMAT_EXTERNAL_TEXTURE = 6,
  FRAME_FORMAT_PIXEL_BUFFER = 7,
  FRAME_FORMAT_NV12_PLANES = 8,
  FRAME_FORMAT_TEXTURE_AND_BUFFER = 9,
  FRAME_FORMAT_HOST_RENDER_TARGET = 10,
  FRAME_FORMAT_AVATAR_INFO = 12,
  FRAME_FORMAT_I420_BUFFER = 13,
  FRAME_FORMAT_NONE = 14,
};

/* The image code of the CPU frame description. */
enum AI_IMAGE_FORMAT {
  AI_IMAGE_RGBA = 0,
  AI_IMAGE_BGRA = 2,
  AI_IMAGE_NV21 = 3,
  AI_IMAGE_NV12 = 4,
  AI_IMAGE_I420 = 5,
};

/* Flags of PixelBufferFrame. */
enum PIXEL_BUFFER_FLAGS {
  PIXEL_BUFFER_TEXTURE_EXTERNAL = 0x1,
  PIXEL_BUFFER_TEXTURE_NV21 = 0x4,
  PIXEL_BUFFER_TEXTURE_I420 = 0x8,
  PIXEL_BUFFER_DATA_I420 = 0x10,
  PIXEL_BUFFER_DATA_RGBA = 0x80,
  PIXEL_BUFFER_TEXTURE_NV12 = 0x400000,
  PIXEL_BUFFER_DATA_NV12 = 0x800000,
};

/* Input format 7. Without a DATA flag the data is contiguous NV21. */
typedef struct PixelBufferFrame {
  uint8_t* data;
  uint32_t texture;
  uint32_t flags;
} PixelBufferFrame;

/* Input and output format 8. */
typedef struct NV12PlanesFrame {
  uint8_t* y;
  uint8_t* uv;
  int32_t y_stride;
  int32_t uv_stride;
} NV12PlanesFrame;

/* Input format 9; is_yuv selects the y/uv planes, else the bgra plane. */
typedef struct TextureAndBufferFrame {
  uint8_t* bgra;
  uint8_t* y;
  uint8_t* uv;
  int32_t bgra_stride;
  int32_t y_stride;
  int32_t uv_stride;
  uint32_t texture;
  int32_t is_yuv;
} TextureAndBufferFrame;

/* Input format 12: the host's own face pose; no image. */
typedef struct AvatarInfoFrame {
  float* p_translation;  /* 3 */
  float* p_rotation;     /* 4: x, y, z, w */
  float* p_expression;   /* 46 */
  float* rotation_mode;  /* 1, truncated; null means 0 */
  float* pupil_pos;      /* 2 */
  int32_t is_valid;
} AvatarInfoFrame;

/* Output format 10: the host's framebuffer and its colour texture, which the call returns; a
   texture name of 0 is refused, 0 being the answer for a refused frame. */
typedef struct HostRenderTargetOutput {
  uint32_t framebuffer;
  uint32_t texture;
} HostRenderTargetOutput;

/* Output format 3. rotation 0..3 shows the frame with that many quarter turns, 4 or more
   follows the tracking. In host-output mode 1 the first 32-bit word receives a texture name. */
typedef struct HostFramebufferOutput {
  uint8_t rotation;
  uint8_t has_mode;
  uint8_t unused[2];
  int32_t mode;
} HostFramebufferOutput;

/* What output format 3 does besides drawing into the host's framebuffer. */
enum HOST_OUTPUT_MODE {
  HOST_OUTPUT_RGBA_PACK = 0,
  HOST_OUTPUT_TEXTURE = 1,
  HOST_OUTPUT_NV21_PACK = 2,
  HOST_OUTPUT_DIRECT = 3,
  HOST_OUTPUT_RGBA_READ_FRAMEBUFFER = 4,
  HOST_OUTPUT_NV12_PACK = 8,
};

#ifdef __cplusplus
}
#endif
