// C interface of the AI library. Functions carry the VKAI_ prefix.
// Handles are opaque; a null handle or an index out of range gives the failure value
// (0, null, or -1 for ids). Pointers returned from a result stay valid until the next
// processing call into that result or its deletion.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "vivazur_base.h"

#ifdef __cplusplus
extern "C" {
#endif

// Incomplete types, so callers can hold pointers but not create, copy or look into the objects.
// Separate tags let the compiler refuse, for example, a hand result where a face result is
// expected.
typedef struct VKAI_FaceProcessor VKAI_FaceProcessor;
typedef struct VKAI_HandProcessor VKAI_HandProcessor;
typedef struct VKAI_HumanProcessor VKAI_HumanProcessor;
// Results are objects of their own, apart from the processors: one processor can fill several
// results in turn, and pointers read from an older one stay valid while a newer frame goes into
// another.
typedef struct VKAI_FaceProcessorResult VKAI_FaceProcessorResult;
typedef struct VKAI_HandProcessorResult VKAI_HandProcessorResult;
typedef struct VKAI_HumanProcessorResult VKAI_HumanProcessorResult;
// Input of the processing calls, which take it as a pointer to const.
typedef struct VKAI_ImageView VKAI_ImageView;
typedef struct VKAI_BackgroundSegmenter VKAI_BackgroundSegmenter;
typedef struct VKAI_TfliteModel VKAI_TfliteModel;

// Enumerations are passed through unchanged.
typedef int VKAI_SceneState;
// An alias of int rather than an enum type, as are its neighbours. The compiler therefore does not
// notice a mode passed where a rotation is meant, but the integer width is the same for C and C++
// callers, which an enum type need not guarantee.
typedef int VKAI_FaceDetectMode;
typedef int VKAI_HumanDetectMode;
typedef int VKAI_HumanFollowMode;
typedef int VKAI_HumanMirrorType;
typedef int VKAI_HumanRotation;
// The one 64-bit alias in this group: keeping it in an int on the way to
// VKAI_NewFaceProcessorFromBundleWithConfig would drop the upper 32 bits. A flag in bit 40, for
// example, would be lost.
typedef int64_t VKAIFACEMODELCONFIG;
typedef int VKAIFACEALGORITHMCONFIG;
typedef int VKAIHUMANMODELCONFIG;
typedef int VKAIHUMANALGORITHMCONFIG;
typedef int VKAIHUMANSEGMODE;
typedef int VKAIHUMANROTTYPE;
typedef int VKAIHUMANMIRRORTYPE;
// Used by VKAI_HumanProcesssorSetHumanSegScene. The VKAI_SCENE_STATE constants belong to
// VKAI_SceneState instead, though as integers they would be accepted in either place.
typedef int VKAIHUMANSEGSCENETYPE;
typedef int VKAIMACHINETYPE;

// Values for VKAI_SceneState. They cross the interface as bare integers, so renumbering one
// changes its meaning for callers already compiled; a new state needs a number not yet used.
enum {
  VKAI_SCENE_STATE_SELFIE = 0,
  VKAI_SCENE_STATE_DANCE = 1,
  VKAI_SCENE_STATE_SLIM = 2,
  VKAI_SCENE_STATE_IMAGE_SLIM = 3,
};

// ---- Processors -------------------------------------------------------------------------
VKAI_API VKAI_FaceProcessor* VKAI_NewFaceProcessorFromBundleWithConfig(const void* data, int size,
                                                                      VKAIFACEMODELCONFIG model,
                                                                      VKAIFACEALGORITHMCONFIG algorithm);
// Takes no model or algorithm configuration, unlike the face and human forms. size is an int, so a
// length held in a size_t has to fit in 31 bits before it is passed.
VKAI_API VKAI_HandProcessor* VKAI_NewHandProcessorFromBundle(const void* data, int size);
// model and algorithm are both int here, so swapping them compiles; the order is model first, as
// in the face form.
VKAI_API VKAI_HumanProcessor* VKAI_NewHumanProcessorFromBundleWithConfig(const void* data, int size,
                                                                        VKAIHUMANMODELCONFIG model,
                                                                        VKAIHUMANALGORITHMCONFIG algorithm);
// Takes the same four arguments as the constructor above but returns an int instead of a handle,
// so there is nothing to delete afterwards.
VKAI_API int VKAI_PreprocessHumanProcessorBundleWithConfig(const void* data, int size,
                                                           VKAIHUMANMODELCONFIG model,
                                                           VKAIHUMANALGORITHMCONFIG algorithm);
// Each processor type has its own delete call. The results it filled are separate objects and
// still need theirs.
VKAI_API void VKAI_DeleteFaceProcessor(VKAI_FaceProcessor* face);
VKAI_API void VKAI_DeleteHandProcessor(VKAI_HandProcessor* hand);
VKAI_API void VKAI_DeleteHumanProcessor(VKAI_HumanProcessor* human);

// Needs no processor: create a result once, pass it to the processing call for each frame and
// delete it at the end. Reuse ends the life of pointers read from it for the previous frame, so
// copy what must survive.
VKAI_API VKAI_FaceProcessorResult* VKAI_NewFaceProcessorResult(void);
VKAI_API VKAI_HandProcessorResult* VKAI_NewHandProcessorResult(void);
VKAI_API VKAI_HumanProcessorResult* VKAI_NewHumanProcessorResult(void);
// Also ends the pointers that getters returned from this result, such as rects, landmarks and
// masks.
VKAI_API void VKAI_DeleteFaceProcessorResult(VKAI_FaceProcessorResult* result);
VKAI_API void VKAI_DeleteHandProcessorResult(VKAI_HandProcessorResult* result);
VKAI_API void VKAI_DeleteHumanProcessorResult(VKAI_HumanProcessorResult* result);

// ---- Image views --------------------------------------------------------------------------
VKAI_API VKAI_ImageView* VKAI_NewImageView(void);
// Fills a view made by VKAI_NewImageView. Each plane pointer is followed by its own stride. The
// four values before the planes are all int, so a wrong order of format, width, height and
// rotation compiles.
VKAI_API int VKAI_ImageViewInit(VKAI_ImageView* view, int format, int width, int height, int rotation,
                                const uint8_t* plane0, int stride0, const uint8_t* plane1, int stride1,
                                const uint8_t* plane2, int stride2);
// The processing calls see the view only as const, so deleting it is left to the caller that
// created it.
VKAI_API void VKAI_DeleteImageView(VKAI_ImageView* view);

// ---- Processing ---------------------------------------------------------------------------
// The ThreadSafe forms may run on another thread than the one that created the processor.
VKAI_API int VKAI_FaceProcessorProcess2Result(VKAI_FaceProcessor* face, const VKAI_ImageView* view,
                                              VKAI_FaceProcessorResult* result);
// Takes the same arguments as the plain form. If another thread still reads pointers from result,
// give this call a different result object, because processing into the same one ends those
// pointers.
VKAI_API int VKAI_FaceProcessorProcess2ResultThreadSafe(VKAI_FaceProcessor* face, const VKAI_ImageView* view,
                                                        VKAI_FaceProcessorResult* result);
// A hand processor fills only a hand result; face, hand and human each have a matching set of
// processor, processing call and result.
VKAI_API int VKAI_HandProcessorProcess2Result(VKAI_HandProcessor* hand, const VKAI_ImageView* view,
                                              VKAI_HandProcessorResult* result);
VKAI_API int VKAI_HandProcessorProcess2ResultThreadSafe(VKAI_HandProcessor* hand, const VKAI_ImageView* view,
                                                        VKAI_HandProcessorResult* result);
// The number of people is not the return value to rely on; read it from the result with
// VKAI_HumanProcessorGetNumFromResult.
VKAI_API int VKAI_HumanProcessorProcess2Result(VKAI_HumanProcessor* human, const VKAI_ImageView* view,
                                               VKAI_HumanProcessorResult* result);
VKAI_API int VKAI_HumanProcessorProcess2ResultThreadSafe(VKAI_HumanProcessor* human,
                                                         const VKAI_ImageView* view,
                                                         VKAI_HumanProcessorResult* result);
// Skin mask of the frame in the view: w × h floats, with its six-float transform in matrix.
VKAI_API const float* VKAI_FaceProcessorGetSkinSegResult(VKAI_FaceProcessor* face, const VKAI_ImageView* view,
                                                         int* width, int* height, float* matrix);
// Reads a face result that an earlier processing call filled. It is const here, so the output
// stays with the processor and is fetched from there with the three GetDelSpot calls below.
VKAI_API int VKAI_FaceProcessorDelSpotProcess(VKAI_FaceProcessor* face, const VKAI_FaceProcessorResult* result,
                                              const VKAI_ImageView* view);
// The pixels are the return value and their layout comes through the four out parameters. Test the
// pointer for null before using the sizes.
VKAI_API const uint8_t* VKAI_FaceProcessorGetDelSpotInputImage(VKAI_FaceProcessor* face, int index, int* width,
                                                               int* height, int* channels, int* format);
// Counterpart of the input image for the same index. It reports its own layout, so do not carry
// over the values read for the input.
VKAI_API const uint8_t* VKAI_FaceProcessorGetDelSpotOutputImage(VKAI_FaceProcessor* face, int index, int* width,
                                                                int* height, int* channels, int* format);
// Use the same index as for the images; count receives the length of the array.
VKAI_API const float* VKAI_FaceProcessorGetDelSpotMatrix(VKAI_FaceProcessor* face, int index, int* count);

// ---- Face processor modules, settings and queries -----------------------------------------
VKAI_API void VKAI_FaceProcessorResetModules(VKAI_FaceProcessor* face);
VKAI_API void VKAI_FaceProcessorReset(VKAI_FaceProcessor* face);
// These switches take an int, while VKAI_FaceProcessorSetFaceDdeUseMirrorExpression takes a bool.
// Their function pointer types differ, so a table of setters cannot hold both without a wrapper.
VKAI_API void VKAI_FaceProcessorSetUseFaceLandmark(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseDenseLandmark(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseFaceCapture(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseFaceDde(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseHairSegmenter(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseHeadSegmenter(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseFaceExpressionRecognizer(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseFaceEmotionRecognizer(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseMirelloGenerator(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseFaceId(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseLipsOccuSegmenter(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseFaceOccuSegmenter(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseSkinSeg(VKAI_FaceProcessor* face, int on);
// Goes with VKAI_FaceProcessorDelSpotProcess and the GetDelSpot getters, which take the same
// processor.
VKAI_API void VKAI_FaceProcessorSetUseDelSpot(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetFaceCaptureUseTongueExpression(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetFaceDdeUseMirrorExpression(VKAI_FaceProcessor* face, bool on);
// An upper bound, not the number found: loops over a result must use
// VKAI_FaceProcessorGetNumFromResult.
VKAI_API void VKAI_FaceProcessorSetMaxFaces(VKAI_FaceProcessor* face, int n);
// Two intervals counted in frames: this one is for the time without a face, the next one for the
// time with a face. Changing the rate throughout takes both calls.
VKAI_API void VKAI_FaceProcessorSetDetectEveryNFramesWhenNoFace(VKAI_FaceProcessor* face, int n);
VKAI_API void VKAI_FaceProcessorSetDetectEveryNFramesWhenFace(VKAI_FaceProcessor* face, int n);
VKAI_API void VKAI_FaceProcessorSetMinFaceRatio(VKAI_FaceProcessor* face, float ratio);
VKAI_API void VKAI_FaceProcessorSetFaceDetectorRetinaMinFaceRatio(VKAI_FaceProcessor* face, float ratio);
VKAI_API float VKAI_FaceProcessorGetFov(VKAI_FaceProcessor* face);
// Separate from the short-edge field of view below, which has its own setter and getter.
VKAI_API void VKAI_FaceProcessorSetFov(VKAI_FaceProcessor* face, float fov);
VKAI_API int VKAI_FaceProcessorGetDetectMode(VKAI_FaceProcessor* face);
VKAI_API void VKAI_FaceProcessorSetDetectMode(VKAI_FaceProcessor* face, VKAI_FaceDetectMode mode);
// The Dde and FaceDde queries form two parallel sets. Take vertex count, triangles and texture
// coordinates from the same set, since nothing in the types tells them apart.
VKAI_API int VKAI_FaceProcessorGetDdeNumVertices(VKAI_FaceProcessor* face);
// Asked of the processor and without a face index, so the list is not specific to one detected
// face.
VKAI_API const int32_t* VKAI_FaceProcessorGetDdeTriangles(VKAI_FaceProcessor* face, int* count);
VKAI_API const float* VKAI_FaceProcessorGetDdeTexCoords(VKAI_FaceProcessor* face, int* count);
VKAI_API void VKAI_FaceProcessorSetFaceDdeShortEdgeFov(VKAI_FaceProcessor* face, float fov);
VKAI_API float VKAI_FaceProcessorGetFaceDdeShortEdgeFov(VKAI_FaceProcessor* face);
VKAI_API int VKAI_FaceProcessorGetFaceDdeNumVertices(VKAI_FaceProcessor* face);
VKAI_API const int32_t* VKAI_FaceProcessorGetFaceDdeTriangles(VKAI_FaceProcessor* face, int* count);
VKAI_API const float* VKAI_FaceProcessorGetFaceDdeTexCoords(VKAI_FaceProcessor* face, int* count);
VKAI_API void VKAI_FaceProcessorSetFaceLandmarkQuality(VKAI_FaceProcessor* face, int quality);
VKAI_API void VKAI_FaceProcessorSetDetectSmallFace(VKAI_FaceProcessor* face, int on);
VKAI_API void VKAI_FaceProcessorSetUseCaptureEyeLookCam(VKAI_FaceProcessor* face, bool on);
// Spelled with three s, as is the enable call below. The spelling is part of the exported symbol,
// so changing it in this declaration alone breaks linking.
VKAI_API void VKAI_FaceProcesssorSetFaceDelayLeaveFrameNum(VKAI_FaceProcessor* face, int frames);
VKAI_API void VKAI_FaceProcesssorSetFaceDelayLeaveEnable(VKAI_FaceProcessor* face, bool on);

// ---- Face results -------------------------------------------------------------------------
VKAI_API int VKAI_FaceProcessorGetNumFromResult(const VKAI_FaceProcessorResult* result);
// index runs from 0 to the number of faces minus 1: with two faces, 0 and 1 are valid and 2
// returns 0. As 0 can also be a real score, check the index rather than the value.
VKAI_API float VKAI_FaceProcessorGetConfidenceScoreFromResult(const VKAI_FaceProcessorResult* result, int index);
// Has no count parameter: the caller must know the fixed length, and null is the sign of a bad
// index.
VKAI_API const float* VKAI_FaceProcessorGetRectFromResult(const VKAI_FaceProcessorResult* result, int index);
// A bad index gives -1, the failure value for ids, so 0 must not be taken for a failure here.
VKAI_API int VKAI_FaceProcessorGetTrackIdFromResult(const VKAI_FaceProcessorResult* result, int index);
// How clearly an eye or brow of a face is seen, 0 to 1 (the scenario's "left_eye_score",
// "right_eye_score", "left_brow_score", "right_brow_score"; 1 when it gives none); 0 for no face.
VKAI_API float VKAI_FaceProcessorGetLeftEyeScoreFromResult(const VKAI_FaceProcessorResult* result, int index);
VKAI_API float VKAI_FaceProcessorGetRightEyeScoreFromResult(const VKAI_FaceProcessorResult* result, int index);
VKAI_API float VKAI_FaceProcessorGetLeftBrowScoreFromResult(const VKAI_FaceProcessorResult* result, int index);
VKAI_API float VKAI_FaceProcessorGetRightBrowScoreFromResult(const VKAI_FaceProcessorResult* result, int index);
// How clearly the mouth is seen, 0 to 1 (the scenario's "mouth_score", 1 when it gives none); 0 for no face.
VKAI_API float VKAI_FaceProcessorGetMouthScoreFromResult(const VKAI_FaceProcessorResult* result, int index);
// Landmarks, dense landmarks and extra landmarks are separate arrays with a count each; the length
// of one does not bound another.
VKAI_API const float* VKAI_FaceProcessorGetLandmarksFromResult(const VKAI_FaceProcessorResult* result, int index,
                                                               int* count);
VKAI_API const float* VKAI_FaceProcessorGetDenseLandmarksFromResult(const VKAI_FaceProcessorResult* result,
                                                                    int index, int* count);
VKAI_API const float* VKAI_FaceProcessorGetLandmarksExtraFromResult(const VKAI_FaceProcessorResult* result,
                                                                    int index, int* count);
// Rotation and translation come as two arrays without a count. Both are null for a bad index, so
// test them before reading.
VKAI_API const float* VKAI_FaceProcessorGetRotationFromResult(const VKAI_FaceProcessorResult* result, int index);
VKAI_API const float* VKAI_FaceProcessorGetTranslationFromResult(const VKAI_FaceProcessorResult* result,
                                                                 int index);
VKAI_API const float* VKAI_FaceProcessorGetExpressionFromResult(const VKAI_FaceProcessorResult* result, int index,
                                                                int* count);
// Kept apart from the main expression array, with its own count.
// VKAI_FaceProcessorSetFaceCaptureUseTongueExpression is the switch that goes with it.
VKAI_API const float* VKAI_FaceProcessorGetTongueExpressionFromResult(const VKAI_FaceProcessorResult* result,
                                                                      int index, int* count);
// Unlike the face rotation above, this one reports a count, so bound loops by it.
VKAI_API const float* VKAI_FaceProcessorGetEyeRotationFromResult(const VKAI_FaceProcessorResult* result,
                                                                 int index, int* count);
// 3-D landmarks (x, y, z each) and the pupil positions of a face.
VKAI_API const float* VKAI_FaceProcessorGetLandmarks3DFromResult(const VKAI_FaceProcessorResult* result,
                                                                 int index, int* count);
VKAI_API const float* VKAI_FaceProcessorGetPupilPosFromResult(const VKAI_FaceProcessorResult* result, int index,
                                                              int* count);
VKAI_API const float* VKAI_FaceProcessorGetArMeshVerticesFromResult(const VKAI_FaceProcessorResult* result,
                                                                    int index, int* count);
// Returns integer types, not scores, and there may be more than one for a face, so read count
// entries rather than just the first.
VKAI_API const int* VKAI_FaceProcessorGetFaceExpressionTypesFromResult(const VKAI_FaceProcessorResult* result,
                                                                       int index, int* count);
// The name is singular, yet this too returns an array with a count.
VKAI_API const int* VKAI_FaceProcessorGetFaceEmotionTypeFromResult(const VKAI_FaceProcessorResult* result,
                                                                   int index, int* count);
// Goes with the image returned by the next call for the same index; read both before the result is
// processed into again, or they belong to different frames.
VKAI_API const float* VKAI_FaceProcessorGetMirelloFaceAffineMatrixFromResult(
    const VKAI_FaceProcessorResult* result, int index);
// Bytes with a channel count, in contrast to the masks below, which are floats described by width
// and height alone.
VKAI_API const uint8_t* VKAI_FaceProcessorGetMirelloFaceFromResult(const VKAI_FaceProcessorResult* result,
                                                                   int index, int* width, int* height,
                                                                   int* channels);
// width and height are those of the mask, so index with them and not with the frame size. No
// transform is reported, whereas the occlusion mask comes with a matrix.
VKAI_API const float* VKAI_FaceProcessorGetHairMaskFromResult(const VKAI_FaceProcessorResult* result, int index,
                                                              int* width, int* height);
// The face's occlusion mask (mouth 0: what covers the face, "face_occlusion_mask"; otherwise what
// covers the lips, "mouth_occlusion_mask"), width x height floats 0 to 1, with its 2 x 3 matrix
// from frame to mask pixels in *matrix (null when the scenario gives none); null without a mask.
VKAI_API const float* VKAI_FaceProcessorGetOcclusionMaskFromResult(const VKAI_FaceProcessorResult* result, int index,
                                                                   int mouth, int* width, int* height,
                                                                   const float** matrix);
// Has the form of the hair mask but a size of its own, so read width and height again.
VKAI_API const float* VKAI_FaceProcessorGetHeadMaskFromResult(const VKAI_FaceProcessorResult* result, int index,
                                                              int* width, int* height);

// ---- Hand processor ----------------------------------------------------------------------
VKAI_API void VKAI_HandProcessorSetDetectEveryNFramesWhenNoHand(VKAI_HandProcessor* hand, int n);
// Bounds the index of the four hand getters below. A null result gives 0, so a loop over it does
// not run.
VKAI_API int VKAI_HandProcessorGetNumFromResult(const VKAI_HandProcessorResult* result);
// 0 is also the failure value, so a type of 0 means something only when index is in range.
VKAI_API int VKAI_HandProcessorGetGestureTypeFromResult(const VKAI_HandProcessorResult* result, int index);
VKAI_API float VKAI_HandProcessorGetHandScoreFromResult(const VKAI_HandProcessorResult* result, int index);
VKAI_API const float* VKAI_HandProcessorGetHandRectFromResult(const VKAI_HandProcessorResult* result, int index);
VKAI_API int VKAI_HandProcessorGetTrackIdFromResult(const VKAI_HandProcessorResult* result, int index);

// ---- Human processor modules, settings and queries -----------------------------------------
VKAI_API void VKAI_HumanProcessorResetModules(VKAI_HumanProcessor* human);
VKAI_API void VKAI_HumanProcessorReset(VKAI_HumanProcessor* human);
VKAI_API void VKAI_HumanProcessorSetResetEveryNFrames(VKAI_HumanProcessor* human, int n);
VKAI_API void VKAI_HumanProcessorSetUseHumanKeypointProcessor(VKAI_HumanProcessor* human, int on);
// A separate switch from the keypoint processor above; 2-D and 3-D joints have separate getters as
// well.
VKAI_API void VKAI_HumanProcessorSetUseHumanKeypoint3d(VKAI_HumanProcessor* human, int on);
// Takes one of the VKAI_SCENE_STATE constants. The state is set for the whole processor but read
// back per person, through VKAI_HumanProcessorGetSceneStateFromResult.
VKAI_API void VKAI_HumanProcessorSetSceneState(VKAI_HumanProcessor* human, VKAI_SceneState state);
VKAI_API void VKAI_HumanProcessorSetUseHumanSegmenter(VKAI_HumanProcessor* human, int on);
VKAI_API void VKAI_HumanProcessorSetFov(VKAI_HumanProcessor* human, float fov);
VKAI_API float VKAI_HumanProcessorGetFov(VKAI_HumanProcessor* human);
VKAI_API void VKAI_HumanProcessorSetAvatarAnimFilterParams(VKAI_HumanProcessor* human, int window, float a,
                                                          float b);
VKAI_API void VKAI_HumanProcessorSetMaxHumans(VKAI_HumanProcessor* human, int n);
// Switch for the data read with VKAI_HumanProcessorGetBVHMotionFrameOutputFromResult; the rotation
// and mirror setters below concern the same output.
VKAI_API void VKAI_HumanProcessorSetEnableBVHOutput(VKAI_HumanProcessor* human, bool on);
// The rotation and mirror types are both aliases of int, so the compiler accepts one in place of
// the other.
VKAI_API void VKAI_HumanProcessorSetBVHInPlaneRotation(VKAI_HumanProcessor* human, VKAIHUMANROTTYPE rotation);
VKAI_API void VKAI_HumanProcessorSetBVHInPlaneMirror(VKAI_HumanProcessor* human, VKAIHUMANMIRRORTYPE mirror);
VKAI_API int VKAI_HumanProcessorGetDetectMode(VKAI_HumanProcessor* human);
// Returns nothing, so a caller that needs to confirm the mode has to read it back with the getter
// above.
VKAI_API void VKAI_HumanProcessorSetDetectMode(VKAI_HumanProcessor* human, VKAI_HumanDetectMode mode);
// The symbol has three s here too, and callers must write it that way.
VKAI_API void VKAI_HumanProcesssorSetHumanSegScene(VKAI_HumanProcessor* human, VKAIHUMANSEGSCENETYPE scene);

// ---- Human results ------------------------------------------------------------------------
VKAI_API int VKAI_HumanProcessorGetNumFromResult(const VKAI_HumanProcessorResult* result);
VKAI_API int VKAI_HumanProcessorGetHumanStateFromResult(const VKAI_HumanProcessorResult* result, int index);
// A bad index returns 0, which equals VKAI_SCENE_STATE_SELFIE. Compare index with the number of
// humans first, or an absent person looks like one in the selfie state.
VKAI_API VKAI_SceneState VKAI_HumanProcessorGetSceneStateFromResult(const VKAI_HumanProcessorResult* result,
                                                                    int index);
VKAI_API int VKAI_HumanProcessorGetTrackIdFromResult(const VKAI_HumanProcessorResult* result, int index);
VKAI_API const float* VKAI_HumanProcessorGetRectFromResult(const VKAI_HumanProcessorResult* result, int index);
// The 2-D, 3-D and score arrays each report a count of their own. They differ in floats per joint,
// so use the count of the array being read and not one for all three.
VKAI_API const float* VKAI_HumanProcessorGetJoint2dsFromResult(const VKAI_HumanProcessorResult* result,
                                                               int index, int* count);
VKAI_API const float* VKAI_HumanProcessorGetJoint3dsFromResult(const VKAI_HumanProcessorResult* result,
                                                               int index, int* count);
VKAI_API const float* VKAI_HumanProcessorGetJointScoresFromResult(const VKAI_HumanProcessorResult* result,
                                                                  int index, int* count);
// The Pof getters form a second set with their own points, scores and contacts; pair its scores
// with its points and not with the joints above.
VKAI_API const float* VKAI_HumanProcessorGetPofJoint2dsFromResult(const VKAI_HumanProcessorResult* result,
                                                                  int index, int* count);
VKAI_API const float* VKAI_HumanProcessorGetPofJointScoresFromResult(const VKAI_HumanProcessorResult* result,
                                                                     int index, int* count);
// Contacts are ints, unlike the float arrays around them, so a copy needs a buffer of that type.
VKAI_API const int* VKAI_HumanProcessorGetPofContactsFromResult(const VKAI_HumanProcessorResult* result,
                                                                int index, int* count);
VKAI_API const float* VKAI_HumanProcessorGetDetectionGlobalRTSFromResult(const VKAI_HumanProcessorResult* result,
                                                                         int index, int* count);
VKAI_API const float* VKAI_HumanProcessorGetBVHMotionFrameOutputFromResult(
    const VKAI_HumanProcessorResult* result, int index, int* count);
VKAI_API const int* VKAI_HumanProcessorGetGestureTypesFromResult(const VKAI_HumanProcessorResult* result,
                                                                 int index, int* count);
// The two hands of a human: 8 floats (two boxes) and one gesture score per hand.
VKAI_API const float* VKAI_HumanProcessorGetHandRectsFromResult(const VKAI_HumanProcessorResult* result,
                                                                int index, int* count);
// The score of hand h goes with floats 4h to 4h + 3 of the rect array: hand 1 uses floats 4 to 7.
VKAI_API const float* VKAI_HumanProcessorGetGestureScoresFromResult(const VKAI_HumanProcessorResult* result,
                                                                    int index, int* count);
VKAI_API int VKAI_HumanProcessorGetActionTypeFromResult(const VKAI_HumanProcessorResult* result, int index);
// Read with the same index as the action type. 0 is also what a bad index gives.
VKAI_API float VKAI_HumanProcessorGetActionScoreFromResult(const VKAI_HumanProcessorResult* result, int index);
// Can supply mask, width and height for VKAI_IsSamePersonByHumanMaskAndFaceRect. The rect there is
// in mask pixels: if a mask 160 wide covers a frame 640 wide, a frame x of 200 becomes 200 * 160 /
// 640 = 50.
VKAI_API const float* VKAI_HumanProcessorGetHumanMaskFromResult(const VKAI_HumanProcessorResult* result,
                                                                int index, int* width, int* height);

// Works on bare float arrays without a handle; each array is followed by its own length.
VKAI_API float VKAI_HumanActionMatchDistance(const float* a, int a_count, const float* b, int b_count);
VKAI_API float VKAI_HumanActionMatchLeftRightHandDistance(const float* a, int a_count, const float* b,
                                                          int b_count, bool mirrored);
// Mean mask value inside the rect (x0, y0, x1, y1, in mask pixels); above 0.5 means the same person.
VKAI_API float VKAI_IsSamePersonByHumanMaskAndFaceRect(const float* mask, int width, int height,
                                                       const float* rect);

// ---- Segmenters -----------------------------------------------------------------------------
VKAI_API VKAI_BackgroundSegmenter* VKAI_NewBackgroundSegmenterFromBundle(const void* data, int size);
// Makes the same handle type as the bundle form, with an extra configuration string, so both kinds
// go through the same delete call.
VKAI_API VKAI_BackgroundSegmenter* VKAI_NewBackgroundSegmenterV1(const void* data, int size, const char* config);
VKAI_API void VKAI_DeleteBackgroundSegmenter(VKAI_BackgroundSegmenter* segmenter);
VKAI_API void VKAI_BackgroundSegmenterReset(VKAI_BackgroundSegmenter* segmenter);
// Takes no result object; the mask is fetched from the segmenter afterwards with
// VKAI_BackgroundSegmenterGetResultMask.
VKAI_API int VKAI_BackgroundSegmenterProcess(VKAI_BackgroundSegmenter* segmenter, const VKAI_ImageView* view);
// Packed bytes of width × height × channels, as the script-side segmenter hands them in.
VKAI_API int VKAI_BackgroundSegmenterInferenceV1(VKAI_BackgroundSegmenter* segmenter, const uint8_t* data,
                                                 int width, int height, int channels);
// Read from the segmenter itself, so use or copy the mask before the next frame is processed.
// width and height are the mask's own.
VKAI_API const float* VKAI_BackgroundSegmenterGetResultMask(VKAI_BackgroundSegmenter* segmenter, int* width,
                                                            int* height);

// ---- Small-model runner ---------------------------------------------------------------------
VKAI_API VKAI_TfliteModel* VKAI_NewTfliteModel(const void* data, int size, int threads);
VKAI_API void VKAI_DeleteTfliteModel(VKAI_TfliteModel* model);
// data points to floats but its length is given in bytes: ten 4-byte floats are passed as 40. Set
// the inputs before VKAI_TfliteModelRun.
VKAI_API int VKAI_TfliteModelSetInputData(VKAI_TfliteModel* model, int index, const float* data, int bytes);
// Comes between setting the inputs and reading the outputs; values read before it do not reflect
// the new inputs.
VKAI_API int VKAI_TfliteModelRun(VKAI_TfliteModel* model);
// index counts outputs, not inputs. Null is the answer to a bad index, so test the pointer before
// use.
VKAI_API float* VKAI_TfliteModelGetOutputData(VKAI_TfliteModel* model, int index);
VKAI_API int VKAI_TfliteModelGetOutputSize(VKAI_TfliteModel* model, int index);
// Takes no model handle, so it is not tied to one model; VKAI_TfliteHexagonTearDown is its
// counterpart.
VKAI_API int VKAI_TfliteHexagonInitWithPath(const char* path);
VKAI_API void VKAI_TfliteHexagonTearDown(void);

// ---- Library-wide settings, profiling and logging --------------------------------------------
VKAI_API void VKAI_SetModelToCPU(void);
VKAI_API void VKAI_SetMachineType(VKAIMACHINETYPE type);
VKAI_API void VKAI_SetSerializePath(const char* dir);
// Sets the same level as VKAI_SetLogLevel, so the later of the two calls wins.
VKAI_API void VKAI_VLogSetLevel(int level);

// Timers nest per thread and are matched by name, so the stop must come from the starting thread
// with the same text. A stop from another thread finds no open timer and records nothing.
VKAI_API void VKAI_RootTimeProfileStart(const char* name);
VKAI_API void VKAI_RootTimeProfileStop(const char* name);
// A timer is counted once its first stop has been recorded, so one still running for the first
// time does not appear. Indexes follow the order of those first stops.
VKAI_API int VKAI_TimerPoolGetNumTimers(void);
VKAI_API const char* VKAI_TimerPoolGetTimerName(int timer);
// In milliseconds, like the minimum and maximum below. 0 stands both for a bad index and for a
// timer without measurements since a reset.
VKAI_API float VKAI_TimerPoolGetTimerAverage(int timer);
VKAI_API int VKAI_TimerPoolGetTimerCount(int timer);
VKAI_API float VKAI_TimerPoolGetTimerMin(int timer);
VKAI_API float VKAI_TimerPoolGetTimerMax(int timer);
// Keeps the timers and their indexes and clears their figures. VKAI_TimerPoolReleaseMemory drops
// the timers themselves, so numbering starts again at 0.
VKAI_API void VKAI_TimerPoolResetAllTimers(void);
VKAI_API void VKAI_TimerPoolReleaseMemory(void);

// Enbale is the exported spelling, so callers must use it as written.
VKAI_API int VKAI_FrameTimeProfileSetEnbale(bool enable);
// Answers 0 for an interval of zero or less and 1 otherwise.
VKAI_API int VKAI_FrameTimeProfileSetReportInterval(int interval);
VKAI_API int VKAI_FrameTimeProfileSetReportDetail(bool detail);
VKAI_API int VKAI_FrameTimeProfileSetAutoReportToConsole(bool enable);
VKAI_API int VKAI_FrameTimeProfileSetAutoReportToFile(bool enable, const char* path);
VKAI_API int VKAI_FrameTimeProfileSetAutoReportToServer(bool enable, const char* address, int port);
VKAI_API int VKAI_FrameTimeProfileRelaseMemory(void);

#ifdef __cplusplus
}
#endif
