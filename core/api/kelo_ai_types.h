/* The AI types: one bit each, what a host loads a model for (vkLoadAIModelFromPackage,
   vkReleaseAIModel, vkIsAIModelLoaded), what it tracks (vkSetTrackFaceAIType) and what an item's
   "aitype" asks of a frame. 64-bit, so constants rather than an enumeration; a model is loaded for
   one of the bits below 2^31. Then the AI library's enumerations that the avatar and AI functions
   take as int. Installed as <kelo/kelo_ai_types.h>, included by <kelo/kelo.h>. */
#pragma once

#include <stdint.h>

static const int64_t VKAITYPE_NONE = 0;
static const int64_t VKAITYPE_BACKGROUNDSEGMENTATION = 2;
static const int64_t VKAITYPE_HAIRSEGMENTATION = 4;
static const int64_t VKAITYPE_HANDGESTURE = 8;
static const int64_t VKAITYPE_TONGUETRACKING = 32;
static const int64_t VKAITYPE_HUMANPOSE2D = 64;
static const int64_t VKAITYPE_BACKGROUNDSEGMENTATION_GREEN = 128;
static const int64_t VKAITYPE_FACEPROCESSOR = 256;
static const int64_t VKAITYPE_DDE = 256;
static const int64_t VKAITYPE_HUMAN_PROCESSOR = 512;
static const int64_t VKAITYPE_IMAGE_BEAUTY = 2048;
static const int64_t VKAITYPE_FACE_ATTRIBUTE_PROCESSOR = 4096;
static const int64_t VKAITYPE_FACELANDMARKS75 = 8192;
static const int64_t VKAITYPE_FACELANDMARKS209 = 16384;
static const int64_t VKAITYPE_FACELANDMARKS239 = 32768;
static const int64_t VKAITYPE_FACEPROCESSOR_FACECAPTURE = 1048576;
static const int64_t VKAITYPE_FACEPROCESSOR_FACECAPTURE_TONGUETRACKING = 2097152;
static const int64_t VKAITYPE_FACEPROCESSOR_HAIRSEGMENTATION = 4194304;
static const int64_t VKAITYPE_FACEPROCESSOR_HEADSEGMENTATION = 8388608;
static const int64_t VKAITYPE_FACEPROCESSOR_EXPRESSION_RECOGNIZER = 16777216;
static const int64_t VKAITYPE_FACEPROCESSOR_EMOTION_RECOGNIZER = 33554432;
static const int64_t VKAITYPE_FACEPROCESSOR_MIRELLOGAN = 67108864;
static const int64_t VKAITYPE_FACEPROCESSOR_FACEID = 134217728;
static const int64_t VKAITYPE_HUMAN_PROCESSOR_DETECT = 268435968;
static const int64_t VKAITYPE_HUMAN_PROCESSOR_SEGMENTATION = 536871424;
static const int64_t VKAITYPE_HUMAN_PROCESSOR_2D_SELIFE = 1073742336;
static const int64_t VKAITYPE_HUMAN_PROCESSOR_2D_DANCE = 2147484160;
static const int64_t VKAITYPE_HUMAN_PROCESSOR_2D_SLIM = 4294967808;
static const int64_t VKAITYPE_HUMAN_PROCESSOR_3D_SELFIE = 8589935104;
static const int64_t VKAITYPE_HUMAN_PROCESSOR_3D_DANCE = 17179869696;
static const int64_t VKAITYPE_HUMAN_PROCESSOR_2D_IMGSLIM = 34359738368;
static const int64_t VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT = 137438953472;
static const int64_t VKAITYPE_FACEPROCESSOR_FACEOCCUSEGMENT = 274877906944;
static const int64_t VKAITYPE_FACEPROCESSOR_SKINSEGMENT = 549755813888;
static const int64_t VKAITYPE_FACEPROCESSOR_DELSPOT = 1099511627776;
static const int64_t VKAITYPE_FACEPROCESSOR_ARMESHV2 = 2199023255552;

/* An avatar instance's final mirror (vkSetInstanceRiggingRetargeterFinalMirrorType), added to the
   mirroring that comes with the tracking result; any other value adds none. The motion-capture
   output's mirror (vkHumanProcessorSetBVHInPlaneMirrorType) takes the same type, read by the AI
   library. */
typedef int VKAIHUMANMIRRORTYPE;
enum {
  VKAIHUMAN_MIRROR_X = 0,
  VKAIHUMAN_MIRROR_Y = 1,
  VKAIHUMAN_MIRROR_XY = 2,
  VKAIHUMAN_MIRROR_NONE = 3
};

/* How an avatar follows the tracked body (vkSetInstanceRiggingRetargeterAvatarFollowMode): a mode
   below VKAIHUMAN_FOLLOW_MODE_COUNT, passed to the AI library's retargeter, which gives the modes
   their meaning; other values are refused. */
typedef int VKAIHUMANFOLLOWMODE;
enum { VKAIHUMAN_FOLLOW_MODE_COUNT = 3 };

/* The in-plane rotation of the motion-capture output (vkHumanProcessorSetBVHInPlaneRotation),
   passed to the AI library unchanged. */
typedef int VKAIHUMANROTTYPE;
