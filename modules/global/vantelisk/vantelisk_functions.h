// The native functions behind the global objects' properties. Each reads its arguments by index
// with the lenient rules of script_args.h, pushes one result and returns 1.
#pragma once

#include "script/duk_value.h"

using ScriptFunction = int (*)(DukValue::jscontext);

// Diagnostics.
int testShared(DukValue::jscontext ctx);
int testRawInJS(DukValue::jscontext ctx);
int testRawInJS2(DukValue::jscontext ctx);
int testRawPointer(DukValue::jscontext ctx);
int testVector(DukValue::jscontext ctx);
int testDukvalue(DukValue::jscontext ctx);
int TestReadBack(DukValue::jscontext ctx);
int testReadBinData(DukValue::jscontext ctx);

// The global object's own functions.
int TestVTF(DukValue::jscontext ctx);
int ReadFromCurrentItem(DukValue::jscontext ctx);
// Gives undefined, by returning 0 with nothing pushed, when the name is empty, no script item is
// current or loading fails, so a script has to test the result before using it.
int LoadTexture(DukValue::jscontext ctx);
// Takes a texture object only; a plain number or a missing argument gives 0.
int GetTextureID(DukValue::jscontext ctx);
int GetFaceIdentifier(DukValue::jscontext ctx);
int SimpleOITBegin(DukValue::jscontext ctx);
int SimpleOITEnd(DukValue::jscontext ctx);
int SetRotationMode(DukValue::jscontext ctx);
int GetARMat(DukValue::jscontext ctx);
int ChangeGLPointSize(DukValue::jscontext ctx);
int HalfToFloat(DukValue::jscontext ctx);
int FloatToHalf(DukValue::jscontext ctx);
int GetIsSupportCubemapLod(DukValue::jscontext ctx);
int GetSetQuality(DukValue::jscontext ctx);
int GetAlignedMode(DukValue::jscontext ctx);
int GetBufMatState(DukValue::jscontext ctx);
int GetCurrentRotationMode(DukValue::jscontext ctx);
int GetBufMatRotationMode(DukValue::jscontext ctx);
int GetBufMatFlipX(DukValue::jscontext ctx);
int GetBufMatFlipY(DukValue::jscontext ctx);
int GetTexMatState(DukValue::jscontext ctx);
int GetTexMatRotationMode(DukValue::jscontext ctx);
int GetTexMatFlipX(DukValue::jscontext ctx);
int GetTexMatFlipY(DukValue::jscontext ctx);

// Matrices, quaternions and packed transforms.
int MatrixMul(DukValue::jscontext ctx);
int MatrixTransformPoint(DukValue::jscontext ctx);
// Gives three numbers from a matrix of at least 16, so a short matrix yields three NaN rather than
// 16.
int MatrixToZYZ(DukValue::jscontext ctx);
int MatrixTransformVector(DukValue::jscontext ctx);
int MatrixLookAt(DukValue::jscontext ctx);
int MatrixLookAtRH(DukValue::jscontext ctx);
int MatrixProjection(DukValue::jscontext ctx);
int MatrixRotationFromQuaternion(DukValue::jscontext ctx);
int MatrixRotateAtoB(DukValue::jscontext ctx);
int MatrixTranslate(DukValue::jscontext ctx);
int MatrixScale(DukValue::jscontext ctx);
int MatrixCreateEyeMatrix(DukValue::jscontext ctx);
int MatrixToQuat(DukValue::jscontext ctx);
// Reads the packed transform as 16-bit values through args::Halves, while DqToMatrix takes its
// eight elements through args::Floats; the two are not interchangeable in how they read the same
// array.
int MulDq(DukValue::jscontext ctx);
int MatrixToDq(DukValue::jscontext ctx);
int DqToMatrix(DukValue::jscontext ctx);
int MatrixInverse(DukValue::jscontext ctx);
int MulQuat(DukValue::jscontext ctx);
int CreateViewMatrix(DukValue::jscontext ctx);
int RotateAtoBQuat(DukValue::jscontext ctx);
// From here to GLM_Ortho nothing is refused for its length: short or missing arrays are passed on
// or padded with 0, where MatrixMul and its like answer with NaN.
int GLM_TRStToMatrix(DukValue::jscontext ctx);
int GLM_MatrixToTRS(DukValue::jscontext ctx);
int GLM_MulQuat(DukValue::jscontext ctx);
int GLM_MulMatrix(DukValue::jscontext ctx);
int GLM_LookAtLH(DukValue::jscontext ctx);
int GLM_LookAtRH(DukValue::jscontext ctx);
int GLM_Ortho(DukValue::jscontext ctx);
// Takes no arguments: the result depends only on the input buffer state and the aligned mode at
// the time of the call, so a script should not keep it across a change of either.
int GetViewRot(DukValue::jscontext ctx);
int ConvertTranslate(DukValue::jscontext ctx);

// Projections for the frame's size and orientation.
int CreateVerdaneProjectionMatrix(DukValue::jscontext ctx);
// Near, far, the block and the rotation can be given by the script; the image size and the focal
// length come from the context.
int CreateProjectionMatrix(DukValue::jscontext ctx);
int CreateProjectionMatrix_FOV(DukValue::jscontext ctx);
int CreateProjectionMatrix_Orth(DukValue::jscontext ctx);
int NonFace_CreateProjectionMatrixFromFOVAndAspect(DukValue::jscontext ctx);
// Shares its calculation with the native CreateProjectionMatrix_FOV_GLReal overloads, so a change
// to the orientation codes in one has to be made in all three.
int CreateProjectionMatrix_FOV_GL(DukValue::jscontext ctx);

// StoryBoard.
int GetVariableValue(DukValue::jscontext ctx);
int SetCollisionState(DukValue::jscontext ctx);

// The projection y-flip flag: false until the first render call of the process sets it.
extern bool g_projection_flip_y;
