// Affine crops of camera images into normalised float tensors, and the multiply-accumulate
// kernels of the CPU blendshape evaluation.
#pragma once

#include <cstdint>

// Source image of extract_cnn_input_kelo; the plane layout follows the format code.
struct cnn_input_image {
  int32_t format;  // 0 RGBA, 1 grey, 2 BGRA, 3 NV21, 4 NV12, 5 I420
  int32_t width;
  int32_t height;
  union {
    struct {
      const uint8_t* data;
      int32_t stride;
    } packed;  // formats 0, 1, 2
    struct {
      const uint8_t* y;
      const uint8_t* chroma;  // interleaved pairs, V first for NV21, U first for NV12
      int32_t y_stride;
      int32_t chroma_stride;
    } semi;  // formats 3, 4
    struct {
      const uint8_t* y;
      const uint8_t* u;
      const uint8_t* v;
      int32_t y_stride;
      int32_t u_stride;
      int32_t v_stride;
    } planar;  // format 5
  };
};

// The AI wrapper's name for the same record.
using TDetectorInputImage = cnn_input_image;

extern "C" {

// Samples out_w x out_h pixels through x = m0 u + m2 v + m4, y = m1 u + m3 v + m5 (u, v the
// normalised output coordinates), nearest pixel, borders repeated. channels == 3 writes RGB;
// any other positive count writes one luminance value per pixel at out[channels * index].
void extract_cnn_input_kelo(float* out, int out_w, int out_h, int channels, const cnn_input_image* image,
                            const float* m);

// dst[i] += src[i] * scale over n rounded up to 4 (both arrays padded that far).
void fast_mad_kelo(float* dst, const float* src, int n, const float* scale);
// dst[i] += 2 * ((src[i] * q) >> 16), q = scale * 32767 clamped, 16-bit wrapping; padded to 8.
void fast_mad_s16_kelo(int16_t* dst, const int16_t* src, int n, const float* scale);
// As above with src[i] * 256 as the 16-bit source; n rounded up to 16 (arrays padded that far).
void fast_mad_i16_from_i8_kelo(int16_t* dst, const int8_t* src, int n, const float* scale);
}
