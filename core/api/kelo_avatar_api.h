/* Exported avatar C API: program binaries, scenes, instances and binding item bundles to them.
   Every function takes the global mutex for its whole call (it waits while a frame renders)
   and reaches the avatar controller, which a controller item's script creates. Scene handles
   and instance handles are those these functions return; item handles are those of item
   creation. Without a controller every call fails (vkCreateScene gives -1, the others 0). */
#pragma once

#include "utils/kelo_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Programs of the avatar materials prepared from now on are read from and written to program
   binary files (enable > 0) in the directory set below; 1 with a controller, else 0. */
KELO_API int vkEnableBinaryShaderProgram(int enable);
/* The directory text is used as given (its end and the digest name the files); a null text is
   refused. 1 with a controller, else 0. */
KELO_API int vkSetBinaryShaderProgramDirectory(const char* directory);

/* A new scene's handle; the first scene made becomes current when none is. -1 without a
   controller. */
KELO_API int vkCreateScene(void);
/* 1 when the scene was destroyed; the components bound to its instances are unbound first. */
KELO_API int vkDestroyScene(int scene);
/* 1 when the scene exists and is now the one the avatar frame updates and renders. */
KELO_API int vkSetCurrentScene(int scene);
/* The number of items bound or unbound (each item counts 1 or 0); invalid or destroyed item
   handles are skipped. A null array or a count of 0 or less gives 0. Binding to a scene gives
   instance-level bundles to the scene's current instance; binding to an instance changes no
   current scene or instance. */
KELO_API int vkBindItemsToScene(int scene, const int* items, int count);
KELO_API int vkUnbindItemsFromScene(int scene, const int* items, int count);
/* Mesh items bound to the scene's instances from now on use their low-resolution textures
   (the "small/" copies in their packages, where they have them) when enable > 0. 1 when the
   scene exists, else 0. */
KELO_API int vkEnableLowResolutionTexture(int scene, int enable);
/* A new instance's handle in the scene; 0 on failure. */
KELO_API int vkCreateInstance(int scene);
/* 1 when the instance was destroyed; its components are unbound first. */
KELO_API int vkDestroyInstance(int instance);
KELO_API int vkBindItemsToInstance(int instance, const int* items, int count);
KELO_API int vkUnbindItemsFromInstance(int instance, const int* items, int count);
/* While enable > 0 the instance's placement moves its skeleton root instead of its meshes (their
   model matrix is the identity). 1 when the instance exists, else 0. */
KELO_API int vkEnableInstanceModelMatToBone(int instance, int enable);

/* Screen passes of a scene, each 1 when the scene exists, else 0. Bloom makes the bright parts
   of the scene glow: pixels above the threshold, scaled by the intensity when they are added
   back. Depth of field blurs by distance from the focus plane of a lens of the focal length and
   aperture, up to a largest circle of confusion, with a bokeh kernel of size 0 (small) to 3
   (very large); settings that divide by zero (focus distance equal to the focal length, a
   largest circle or an aperture of 0) leave the frame sharp. The debug switch shows the circle
   of confusion instead. Switches are on for a value above 0. */
KELO_API int vkEnableBloom(int scene, int enable);
KELO_API int vkSetBloomParamters(int scene, float threshold, float intensity);
KELO_API int vkEnableDof(int scene, int enable);
KELO_API int vkEnableDofDebug(int scene, int enable);
KELO_API int vkSetDofParamters(int scene, float focalLength, float focusDistance, float maxCoC, float aperture,
                               int kernelSize);

/* Background and sprite layers of a scene, named by the item handle of the bundle bound to it:
   1 when the scene has that layer, else 0 with nothing changed. */
/* The live quad's size and offset (frame units), the foreground switch (>= 1 on) and the crop
   to the frame's aspect (>= 1 on). */
KELO_API int vkSetBackgroundParams(int scene, int bundle, float x_size, float y_size, float x_offset, float y_offset,
                                   int foreground, int scale_to_screen_aspect);
/* Usage 1 makes the layer a stencil mask, 2 a layer clipped to the masks; any other changes
   nothing. */
KELO_API int vkSetSpriteUsage(int scene, int bundle, int usage);
/* Rewinds the layer's animation to its first frame. */
KELO_API int vkResetBackgroundAnimation(int scene, int bundle);
/* The layer's animation starts again after its last frame while enable != 0, else holds it. */
KELO_API int vkEnableBackgroundAnimationLoop(int scene, int bundle, int enable);

/* Placement of an instance (1 when the instance exists, else 0 with nothing changed). A target
   is reached over frame_count frames (1 to 60; the forms without a count take one frame); the
   angle is the rotation about the vertical axis in degrees, a position is clamped to the
   instance's range. */
KELO_API int vkSetInstanceTargetAngle(int instance, float angle);
KELO_API int vkSetInstanceTargetAngleGradually(int instance, float angle, int frame_count);
KELO_API int vkSetInstanceTargetPosition(int instance, float x, float y, float z);
KELO_API int vkSetInstanceTargetPositionGradually(int instance, float x, float y, float z, int frame_count);
KELO_API int vkSetInstanceTargetPositionRange(int instance, float min_x, float min_y, float min_z, float max_x,
                                              float max_y, float max_z);
/* The instance's scale about a centre. */
KELO_API int vkSetInstanceScale(int instance, float center_x, float center_y, float center_z, float scale);
/* enable > 0: the instance turns about its head where the animation's root motion has put it. */
KELO_API int vkEnableInstanceRotateWithoutAnimationTranslation(int instance, int enable);
/* Relative steps of the instance, refused while that channel moves: a turn of value x -360
   degrees, a step in depth of value x 300 and in height of value x 100, within the range. */
KELO_API int vkSetInstanceRotDelta(int instance, float value);
KELO_API int vkSetInstanceScaleDelta(int instance, float value);
KELO_API int vkSetInstanceTranslateDelta(int instance, float value);

/* The scene camera (1 when the scene exists): clip planes, look-at, field of view in degrees
   across the shorter side, orthographic width and the orthographic switch (enable > 0). */
KELO_API int vkSetProjectionMatrixZnear(int scene, float z_near);
KELO_API int vkSetProjectionMatrixZfar(int scene, float z_far);
KELO_API int vkSetViewMatrix(int scene, float eye_x, float eye_y, float eye_z, float center_x, float center_y,
                             float center_z, float up_x, float up_y, float up_z);
KELO_API int vkSetProjectionMatrixFov(int scene, float fov);
KELO_API int vkSetProjectionMatrixOrthoSize(int scene, float size);
KELO_API int vkEnableOrthogonalProjection(int scene, int enable);
/* Host-given model, view and projection matrices (16 floats, column-major) that every instance
   of the scene takes while enabled (enable > 0) in place of its placement and the scene camera. */
KELO_API int vkSetOuterModelMatrix(int scene, const float* matrix);
KELO_API int vkSetOuterViewMatrix(int scene, const float* matrix);
KELO_API int vkSetOuterProjectionMatrix(int scene, const float* matrix);
KELO_API int vkEnableOuterMVPMatrix(int scene, int enable);

/* Queries of an instance or a scene camera: 0 (0.0) when the handle names nothing. The array
   query copies at most `capacity` floats and gives 0 for a null buffer or a capacity of 0 or less. */
KELO_API int vkGetInstanceSkinColorIndex(int instance);
KELO_API int vkGetInstanceAnimationFrameNumber(int instance, int anim);
KELO_API float vkGetInstanceAnimationProgress(int instance, int anim);
KELO_API float vkGetInstanceAnimationTransitionProgress(int instance, int anim);
KELO_API float vkGetInstanceFacepupOriginalValue(int instance, const char* key);
KELO_API int vkGetInstanceFacepupArray(int instance, float* out, int capacity);
KELO_API int vkGetCameraAnimationFrameNumber(int scene, int anim);
KELO_API float vkGetCameraAnimationProgress(int scene, int anim);
KELO_API float vkGetCameraAnimationTransitionProgress(int scene);

#ifdef __cplusplus
}
#endif
