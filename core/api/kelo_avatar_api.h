/* Exported avatar C API: program binaries, scenes, instances and binding item bundles to them.
   Every function takes the global mutex for its whole call (it waits while a frame renders)
   and reaches the avatar controller, which a controller item's script creates. Scene handles
   and instance handles are those these functions return; item handles are those of item
   creation. Without a controller every call fails (vkCreateScene gives -1, the others 0). A
   setter refuses a number that is not finite or lies beyond 1e18, and a colour channel outside
   0 to 255, with 0 and one warning, and keeps what it had. */
#pragma once

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "core/api/frame_formats.h"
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
/* While enable > 0 the instance's placement and turn move its skeleton root, which the bone rows
   of its draws then carry, instead of its meshes' model matrix (then the identity); the avatar is
   drawn in the same place either way. 1 when the instance exists, else 0. */
KELO_API int vkEnableInstanceModelMatToBone(int instance, int enable);

/* Render switches of a scene (switches are on for a value above 0), each 1 when the scene exists,
   else 0. A scene whose rendering is off draws nothing at all. Ground reflection mirrors the
   avatars below them outside AR mode; its two values (clamped to 0..1 and to at least 0) reach
   the mesh shaders. The 16-bit float switch makes the scene's HDR target RGBA16F in place of the
   packed 11/11/10 float format. */
KELO_API int vkEnableRender(int scene, int enable);
KELO_API int vkEnableGroundReflection(int scene, int enable);
KELO_API int vkSetGroundReflectionPrameters(int scene, float first, float second);
KELO_API int vkEnableHDRRGBA16F(int scene, int enable);
/* The same through the scene's parameters: the camera image behind the scene, a solid
   background colour (each channel 0 to 255), cheaper lighting, shadows, the shadow map's edge
   (1 to the largest texture the GL context holds), and the shadow's uniform and normal bias. */
KELO_API int vkEnableRenderCamera(int scene, int enable);
KELO_API int vkEnableBackgroundColor(int scene, int enable);
KELO_API int vkSetBackgroundColor(int scene, int red, int green, int blue, int alpha);
KELO_API int vkEnableLowQualityLighting(int scene, int enable);
KELO_API int vkEnableShadow(int scene, int enable);
KELO_API int vkSetShadowMapSize(int scene, int size);
KELO_API int vkSetShadowBias(int scene, float uniform_bias, float normal_bias);
/* Shadow settings of the scene that holds the instance: the sampling offsets' scale, and the
   filter level (1 medium, 2 high, any other value none). 1 when the instance exists, else 0. */
KELO_API int vkSetInstanceShadowSampleOffset(int instance, int offset);
KELO_API int vkSetInstanceShadowPCFLevel(int instance, int level);

/* Screen passes of a scene, each 1 when the scene exists, else 0. Bloom makes the bright parts
   of the scene glow: pixels above the threshold, scaled by the intensity when they are added
   back. Depth of field blurs by distance from the focus plane of a lens of the focal length and
   aperture, up to a largest circle of confusion, with a bokeh kernel of size 0 (small) to 3
   (very large); a setting that would divide by zero (a focus distance equal to the focal length,
   a largest circle or an aperture of 0) keeps the value it replaces. The debug switch shows the circle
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
/* A nine-slice layer: its source slice (four values, in pixels of its image) and, as for a
   background, its quad's size and offset and the foreground switch. */
KELO_API int vkSetSprite9Params(int scene, int bundle, int slice0, int slice1, int slice2, int slice3, float x_size,
                               float y_size, float x_offset, float y_offset, int foreground);
/* The layer's live image from width x height RGBA pixels (4 bytes each, rows one after another),
   copied during the call; a texture of the same size is refilled, another size replaces it. 0 also
   for null pixels or a side below 1 or beyond the GL texture limit. */
KELO_API int vkUpdateBackgroundTexture(int scene, int bundle, void* pixels, int width, int height);
KELO_API int vkUpdateSprite9Texture(int scene, int bundle, void* pixels, int width, int height);
/* Rewinds the layer's animation to its first frame. */
KELO_API int vkResetBackgroundAnimation(int scene, int bundle);
/* The layer's animation starts again after its last frame while enable != 0, else holds it. */
KELO_API int vkEnableBackgroundAnimationLoop(int scene, int bundle, int enable);
/* The scene's light animation starts again from its beginning; 1 whenever the scene exists. */
KELO_API int vkResetLightAnimation(int scene);

/* Face tracking of an instance. Instance handles unless a scene is named. Results are 1 when
   the setting was applied, else 0 (no such instance or scene, or a refused value). */
/* Eye-following of the scene's current instance: its eyes turn toward the camera (enable > 0.5). */
KELO_API int vkEnableInstanceFocusEyeToCamera(int scene, int enable);
/* Height and distance terms and the weight of the eye-following, stored as given. */
KELO_API int vkSetInstanceFocusEyeToCameraParams(int instance, float height_adjust, float distance_adjust,
                                                 float weight);
/* The orientation in which this instance reads its face results (0 to 7; 8 or more is refused).
   Other instances and the library's own results keep theirs. */
KELO_API int vkSetInstanceInputCameraBufferMatrix(int instance, TRANSFORM_MATRIX transform);
/* The tracked face (by index in the frame's faces) that drives the instance, rounded. */
KELO_API int vkSetInstanceFaceProcessorFaceId(int instance, int face_id);
/* Where the instance's face data come from: 2 the record the host hands over, 3 the controller
   bundle's default face, any other value the face tracker. */
KELO_API int vkSetInstanceFaceProcessorType(int instance, int type);
/* Copies a 296-byte face record (its first 32-bit field holds 296) into an instance of type 2
   or 3; the record is read during the call only. 0 for a null record, another size or type 1. */
KELO_API int vkSetInstanceFaceProcessorOuterResultPtr(int instance, void* record);
/* Accepted for compatibility; nothing is filtered. */
KELO_API int vkSetInstanceFaceProcessorFilterSize(int instance, int rotation, int translation, int eye_rotation);
KELO_API int vkResetInstanceFaceProcessorFilter(int instance);
/* Degrees about x added to the tracked head (or eye) rotation, within -20 to 20. */
KELO_API int vkSetInstanceHeadRotationDeltaX(int instance, float delta);
KELO_API int vkSetInstanceEyeRotationDeltaX(int instance, float delta);
/* Limits (degrees, within -180 to 180) of the tracked head's roll in normal render mode. */
KELO_API int vkSetInstanceHeadRotationZRange(int instance, float minimum, float maximum);
/* Whether tracking turns the head (enable > 0.5). */
KELO_API int vkEnableInstanceFaceProcessorRotateHead(int instance, int enable);

/* Body motion: an instance's retargeter and a scene's BVH motion input. Buffers are read by
   their length alone (no terminator); a null or empty buffer gives 0 without any change. 0 also
   when the handle names nothing, or the setting was not applied (a follow mode other than 0, 1
   or 2, an instance without a library retargeter, a refused BVH header or mapping, a frame the
   input did not take because it is disabled or not configured). */
KELO_API int vkSetInstanceRiggingRetargeterAvatarFollowMode(int instance, int follow_mode /* VKAIHUMANFOLLOWMODE */);
KELO_API int vkSetInstanceRiggingRetargeterAvatarFixModeTransScale(int instance, float x, float y, float z);
/* The avatar's bone map text; a hash code of 0, or the one already held, keeps the held one. */
KELO_API int vkSetInstanceRiggingRetargeterAvatarBonemap(int instance, const char* bonemap_buffer, int size,
                                                         unsigned long bonemap_hashcode);
KELO_API int vkSetInstanceRiggingRetargeterRetargetMapping(int instance, const char* mapping_buffer, int size);
KELO_API int vkSetInstanceRiggingRetargeterUseCollision(int instance, bool use_collision);
KELO_API int vkSetInstanceRiggingRetargeterCollisionConfig(int instance, const char* collision_config, int size);
KELO_API int vkSetInstanceRiggingRetargeterUseEulerLimits(int instance, bool use_euler_limits);
KELO_API int vkSetInstanceRiggingRetargeterEulerLimitConfig(int instance, const char* euler_limit_config, int size);
/* Mirroring added to the retargeted body: 0 x, 1 y, 2 both, another value none. */
KELO_API int vkSetInstanceRiggingRetargeterFinalMirrorType(int instance,
                                                           int final_mirror_type /* VKAIHUMANMIRRORTYPE */);
/* The BVH header, then the retarget mapping of its skeleton; both are needed. */
KELO_API int vkRiggingBVHInputProcessorSetConfig(int scene, const char* bvh_buffer, int bvh_size,
                                                 const char* mapping_buffer, int mapping_size);
/* One frame of channel values in the header's channel order. */
KELO_API int vkRiggingBVHInputProcessorFeedMotionFrame(int scene, const float* motion_frame, int count);

/* Placement of an instance (1 when the instance exists, else 0 with nothing changed). A target
   is reached over frame_count frames (1 to 60; the forms without a count take one frame); the
   angle is the turn in degrees about the vertical axis through the avatar's head (moved by its
   rotate-centre offset): a positive angle turns the avatar's front (its nose) toward the frame's
   left as a camera in front of it sees it, clockwise seen from above. Every part of the avatar,
   skinned or rigid, turns by the angle once. A position is clamped to the instance's range. */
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
   degrees added to the angle (a positive value turns the front toward the frame's right), a step
   in depth of value x 300 and in height of value x 100, within the range. */
KELO_API int vkSetInstanceRotDelta(int instance, float value);
KELO_API int vkSetInstanceScaleDelta(int instance, float value);
KELO_API int vkSetInstanceTranslateDelta(int instance, float value);

/* The scene camera (1 when the scene exists): clip planes, look-at, field of view in degrees
   across the shorter side, orthographic width and the orthographic switch (enable > 0). Planes,
   field of view and width are stored as given; the next frame builds the projection from planes
   with 0 < near < far, a field of view between 0 and 180 and a width other than 0, and keeps the
   last one it built (with one warning) while they are not. */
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
/* The scene's clip planes as stored; 0 for a handle that names no scene. The far plane is
   truncated to a whole number. */
KELO_API float vkGetProjectionMatrixZnear(int scene);
KELO_API int vkGetProjectionMatrixZfar(int scene);

/* Where an instance is, as the last frame left it. Each copies at most `size` floats of its answer
   into out and returns 1; 0, with nothing written, for a null out, a size of 0 or less, a handle
   that names no instance, or an answer that cannot be had (a head vertex no head mesh lists, a
   missing head, an empty or unknown bone name, a point behind the camera). Screen positions are
   pixels of the scene's frame with the origin at the bottom-left corner. */
/* Position x, y, z of the instance's placement. */
KELO_API int vkGetInstancePosition(int instance, float* out, int size);
/* Min x, y, z, max x, y, z of the instance's meshes in model space (the boxes of their draw
   calls); 0 when none of them has a box. */
KELO_API int vkGetInstanceLocalBoundingBox(int instance, float* out, int size);
/* x, y of the head vertex with that index, after this frame's blendshapes. */
KELO_API int vkGetInstanceFaceVertexScreenCoordinate(int instance, int index, float* out, int size);
/* x, y of the centre of the head mesh's box. */
KELO_API int vkGetInstanceHeadCenterScreenCoordinate(int instance, float* out, int size);
/* x, y of the origin of the model bone of that name. */
KELO_API int vkGetInstanceBoneScreenCoordinate(int instance, const char* bone_name, float* out, int size);
/* Min x, min y, max x, max y of the instance's box on the frame, clamped to it; 0 when no mesh of
   the instance has a box. The offsets are added to the box's min and max corners first. */
KELO_API int vkGetInstanceBoundingBoxScreenCoordinate(int instance, float* out, int size);
KELO_API int vkGetInstanceBoundingBoxScreenCoordinateWithOffset(int instance, float* out, int size,
                                                                 float offset_min_x, float offset_min_y,
                                                                 float offset_min_z, float offset_max_x,
                                                                 float offset_max_y, float offset_max_z);

/* A named colour of an instance (0 to 255 a channel), and the intensity of a colour named
   "<colour>_intensity"; 0 for no such instance, a null name, or an intensity name that does not
   end so. */
KELO_API int vkSetInstanceColor(int instance, const char* name, int r, int g, int b);
KELO_API int vkSetInstanceColorIntensity(int instance, const char* name, float intensity);
/* Expression data of an instance: blending on (enable > 0.5) or off; the preset expression that
   is blended in, and its two weight vectors (count floats each; 0 or less stores an empty list,
   a null array with a positive count is refused). */
KELO_API int vkEnableInstanceExpressionBlend(int instance, int enable);
KELO_API int vkSetInstanceBlendExpression(int instance, const float* expression, int count);
KELO_API int vkSetInstanceExpressionWeight0(int instance, const float* weights, int count);
KELO_API int vkSetInstanceExpressionWeight1(int instance, const float* weights, int count);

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
/* The host's flip-book frame ids of an instance, paired by position with its flip-book draw
   calls (count ints; 0 or less clears them); 0 for no such instance or a null array with a
   positive count. */
KELO_API int vkSetInstanceUVAnimArray(int instance, const int* frames, int count);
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

/* Scene time: animators paused (pause > 0) or resumed, the next step 0 either way; the host
   sets the scene time (enable > 0; both times restart at 0) with vkSetCurrentTime, a time below
   the last frame's stepping 0. What tracks a scene: the hand detector, the face tracker and the
   body tracker (enable > 0), the body tracker for a 3D scene (is3d != 0; only while it is on),
   BVH motion input; AR mode entered for enable >= 1 and left otherwise. Per instance: whether
   body tracking drives it, and its body-tracker type (0 or 1; another type is kept, logged, and
   still gives 1). Camera animation: on or off, an animation handle played looping or once,
   started, paused, reset, the cross-fade time (negative: 0) and the internal lerp (enable >= 0.5
   counts as on). 1 when the controller, the scene (instance) and the table row were found. */
KELO_API int vkPauseTimeUpdate(int scene, int pause);
KELO_API int vkEnableControlTimeUpdate(int scene, int enable);
KELO_API int vkSetCurrentTime(int scene, float time);
KELO_API int vkEnableHandDetetor(int scene, int enable);
KELO_API int vkEnableFaceProcessor(int scene, int enable);
KELO_API int vkEnableARMode(int scene, int enable);
KELO_API int vkSetInstanceEnableHumanAnimDriver(int instance, int enable);
KELO_API int vkEnableHumanProcessor(int scene, int enable);
KELO_API int vkSetInstanceHumanProcessorType(int instance, int type);
KELO_API int vkHumanProcessorSet3DScene(int scene, int is3d);
KELO_API int vkEnableRiggingBVHInputProcessor(int scene, bool enable);
KELO_API int vkEnableCameraAnimation(int scene, int enable);
KELO_API int vkPlayCameraAnimation(int scene, int animation);
KELO_API int vkPlayCameraAnimationOnce(int scene, int animation);
KELO_API int vkStartCameraAnimation(int scene);
KELO_API int vkPauseCameraAnimation(int scene);
KELO_API int vkResetCameraAnimation(int scene);
KELO_API int vkSetCameraAnimationTransitionTime(int scene, float time);
KELO_API int vkEnableCameraAnimationInternalLerp(int scene, int enable);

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
