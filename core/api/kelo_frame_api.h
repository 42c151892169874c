// Exported frame input and output interface: transforms, rotation, working size, crop,
// multisampling and the conversions the frame drivers call.
#pragma once

#include <memory>

#include "core/api/frame_formats.h"
#include "utils/kelo_api.h"
#include "core/frame/mat_state.h"

class GLRenderTarget;

extern "C" {

// Orientation states. None of these takes the global mutex.
KELO_API void vkSetInputCameraMatrix(int flip_x, int flip_y, int rotation_mode);
KELO_API void vkSetInputCameraTextureMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetInputCameraTextureMatrixState(bool enable);
KELO_API void vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetInputCameraBufferMatrixState(bool enable);
KELO_API void vkSetOutputMatrix(TRANSFORM_MATRIX t);
KELO_API void vkSetOutputMatrixState(bool enable);
KELO_API void vkSetDefaultRotationMode(int mode);
KELO_API int vkGetCurrentRotationMode(void);
// 0 to 3 is stored and returned; anything else gives -1.
KELO_API int vkSetDeviceOrientation(int orientation);
KELO_API void vkSetDefalutOrientation(void);
KELO_API void vkGetCameraImageSize(int* size);

// Working size and crop.
KELO_API void vkSetOutputResolution(int width, int height);
KELO_API void vkSetOutputImageSize(int width, int height);
KELO_API int vkSetCropState(int state);
// 1 stored; 0 for a negative value or an empty rectangle.
KELO_API int vkSetCropFreePixel(int x0, int y0, int x1, int y1);
KELO_API void RunCrop(void);

// Multisampling of the avatar paths: 0 and 1 are off; negative values are stored as 0.
KELO_API int vkSetMultiSamples(int samples);

// The context's RGBA upload texture, filled with width x height pixels; 0 for bad arguments.
KELO_API unsigned int UpdateTextureRGBA(void* pixels, int width, int height);

}  // extern "C"

KELO_API void vkGetInputCameraMatrix(int& flip_x, int& flip_y, int& rotation_mode);
// Copies one input matrix into the other when only the source one is enabled.
KELO_API void ConvertMatrix(bool to_texture);
KELO_API void vkGetOutputResolution(int& width, int& height);
KELO_API int vkGetMultiSamples();

// The frame into the raw input texture and the CPU description at the working size, plus the
// output preparation of formats 3 and 10. False (logged) when the host's data is refused.
KELO_API bool InputProcess(int in_format, void* in_ptr, int out_format, void* out_ptr, int width, int height,
                           bool prepare_texture, bool apply_texture_matrix);
// The main frame target delivered in out_format. 1, also for a rejected format; 0 (logged) when
// the host's pointers or strides are refused.
KELO_API int OutputProcess(int out_format, void* out_ptr, int width, int height,
                           std::shared_ptr<GLRenderTarget> target);
