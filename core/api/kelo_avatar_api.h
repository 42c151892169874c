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

/* Animation of an instance (1 when the instance exists and the call applied, else 0). An
   animation is named by the item handle's "UUID" of its bundle (a mesh bundle plays the last
   animation it carries; a handle naming neither gives 0); "once" plays it without looping.
   Start, pause, stop (back to the first frame, held) and reset (back to the first frame,
   playing) act on the skeletal animation and the UV flip-books alike. The transition time is
   in seconds (negative counts as 0); interpolation between key frames is on for enable > 0. */
KELO_API int vkPlayInstanceAnimation(int instance, int animation);
KELO_API int vkPlayInstanceAnimationOnce(int instance, int animation);
KELO_API int vkStartInstanceAnimation(int instance);
KELO_API int vkPauseInstanceAnimation(int instance);
KELO_API int vkStopInstanceAnimation(int instance);
KELO_API int vkResetInstanceAnimation(int instance);
KELO_API int vkSetInstanceAnimationTransitionTime(int instance, float seconds);
KELO_API int vkEnableInstanceAnimationInternalLerp(int instance, int enable);
/* Dynamic (spring) bones: simulated in a scene while enable > 0 (a scene handle); reset onto
   the bones or refreshed from the pose now (immediate > 0) or at the next simulated frame;
   one mesh bundle's bones switched (enable > 0; 1 also when the instance has no such mesh);
   the teleport and root speed-limit modes on for enable > 0. */
KELO_API int vkEnableDynamicBone(int scene, int enable);
KELO_API int vkResetInstanceDynamicBone(int instance, int immediate);
KELO_API int vkRefreshInstanceDynamicBone(int instance, int immediate);
KELO_API int vkEnableInstanceSingleDynamicBone(int instance, int mesh, int enable);
KELO_API int vkEnableInstanceDynamicBoneTeleportMode(int instance, int enable);
KELO_API int vkEnableInstanceDynamicBoneRootTranslationSpeedLimitMode(int instance, int enable);
KELO_API int vkEnableInstanceDynamicBoneRootRotationSpeedLimitMode(int instance, int enable);
/* One mesh bundle of the instance shown (visible > 0) or hidden; 0 when it has none. */
KELO_API int vkEnableInstanceSingleMeshVisible(int instance, int mesh, int visible);
/* The blend colour (0 to 255 each) of the instance's face-detail bundle; 0 when it has none. */
KELO_API int vkSetInstanceFacebeautyColor(int instance, int bundle, int red, int green, int blue);
/* The instance's bones collide with its body while enable != 0. */
KELO_API int vkEnableInstanceSelfCollision(int instance, int enable);

/* How an instance looks (1 when the instance exists and the call applied, else 0): drawn,
   neck hidden and face-beauty order used for enable > 0; the head back to its package (0 when
   it has no head); the face-beauty layers composed in the order of the bundle handles given
   (a count of 0 empties it); body parts by number shown or hidden. A null list with a positive
   count gives 0. */
KELO_API int vkEnableInstanceVisible(int instance, int enable);
KELO_API int vkResetInstanceHead(int instance);
KELO_API int vkEnableInstanceHideNeck(int instance, int enable);
KELO_API int vkEnableInstanceUseFaceBeautyOrder(int instance, int enable);
KELO_API int vkSetInstanceFaceBeautyOrder(int instance, const int* order, int count);
KELO_API int vkSetInstanceBodyVisibleList(int instance, const int* parts, int count);
KELO_API int vkSetInstanceBodyInvisibleList(int instance, const int* parts, int count);
/* Face shape: facepup mode on (enable > 0: the head's own values) or off (zeroed); a facepup
   weight by name (its _L/_R twin follows; "preset_" names switch the preset groups), 0 when the
   mode is off or the head lacks the name; a deformation value by name, 0 for a name the
   instance's deformation lacks; per-bone rotation (degrees about x, then y, then z),
   translation and scale offsets, for any bone name. */
KELO_API int vkEnableInstanceFacepupMode(int instance, int enable);
KELO_API int vkSetInstanceFacepup(int instance, const char* name, float value);
KELO_API int vkSetInstanceDeformation(int instance, const char* name, float value);
KELO_API int vkSetInstanceDeformationRotation(int instance, const char* bone, float x, float y, float z);
KELO_API int vkSetInstanceDeformationTranslation(int instance, const char* bone, float x, float y, float z);
KELO_API int vkSetInstanceDeformationScale(int instance, const char* bone, float x, float y, float z);

#ifdef __cplusplus
}
#endif
