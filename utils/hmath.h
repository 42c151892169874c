// Matrix, quaternion, projection and tracker-space helpers shared by every module and script.
//
// Conventions: a matrix is 16 floats with the translation in elements 12..14 (element (row r,
// column c) at 4c + r, column vectors, as OpenGL reads it); Mul(A, B) applies A first, then B;
// quaternions are (x, y, z, w); angles are radians except fields of view, which are degrees.
// "Layout A" is the rotation block of a quaternion read row-major (the transpose of the GL
// rotation), "layout B" the GL rotation itself. Input sizes are preconditions unless a
// function says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "utils/kelo_api.h"

// Result of HMath::getARInfo: the output size and the 2x2 orientation block of a mode.
struct ARInfo {
  int width = 0;
  int height = 0;
  float rotation[4] = {1.f, 0.f, 0.f, 1.f};
};

class HMath {
 public:
  using vec = std::vector<float>;
  using SHCoeffs = std::vector<std::vector<float>>;

  HMath() = delete;

  // --- matrix basics ---
  static vec Mul(const vec& A, const vec& B);
  static vec Transpose(const vec& M);
  static vec Inverse(const vec& M);  // a copy of M when |det| <= FLT_EPSILON
  static vec Translate(const vec& t);
  static vec Scale(const vec& s);
  static vec RotationFromQuaternion(const vec& q);  // layout A of the normalised q

  // --- quaternion / matrix ---
  static vec QTSToMatrixFloat(const vec& qts);  // [qx qy qz qw tx ty tz s] -> layout B, scaled
  static vec MatrixToQTSFloat(vec& M);          // normalises M's 3x3 columns in place
  static vec MatrixToQuat(const vec& M);        // Shepperd on layout B
  static vec MatrixToQuatJS(const vec& M);      // scale-tolerant, layout A
  static vec MulQuat(const vec& a, const vec& b);

  // --- interpolation (b may be negated in place) ---
  static float Lerp(float a, float b, float t);
  static vec LerpQuat(vec& a, vec& b, float t);
  static vec LerpQTS(vec& a, vec& b, float t);
  static vec LerpMatrix(vec& A, vec& B, float t);

  // --- point transforms (no perspective division) ---
  static vec MulPoint(vec M, vec p);
  static vec MulPoint2D(vec M, vec p);
  static vec TransformPoint(const vec& M, const vec& p);
  static vec TransformVector(const vec& M, const vec& v);

  // --- compact transforms and half floats ---
  static std::vector<unsigned short> MatrixToDq(const vec& M);
  static vec DqToMatrix(const vec& dq);
  static vec MulDq(const std::vector<unsigned short>& dq, const vec& p);
  static uint32_t float2half(float f);
  static float half2float(unsigned short h);
  static float fastHalfToFloat(unsigned short h);
  static int floatAsInt(float f);
  static float intAsFloat(int i);

  // --- direction rotations, Euler angles, decomposition ---
  static glm::quat RotateAtoBQuat_internal(glm::vec3 a, glm::vec3 b);
  static vec RotateAtoBQuat(const vec& a, const vec& b);
  static vec RotateAtoB(const vec& a, const vec& b);  // layout A
  static void Quat2Euler(const float* q, float* rx, float* ry, float* rz);
  static void Euler2Quat(float* q, float rx, float ry, float rz);
  static vec ToZYZ(const vec& M);
  static void decompose(const glm::mat4& m, glm::vec3& t, glm::quat& q, glm::vec3& s);
  static glm::mat4 compose(glm::vec3& t, glm::quat& q, glm::vec3& s);
  static vec GLM_TRStToMatrix(const vec& t, const vec& q, const vec& s);
  static vec GLM_MatrixToTRS(const vec& M);
  static vec GLM_MulQuat(const vec& a, const vec& b);
  static vec GLM_MulMatrix(const vec& A, const vec& B);  // glm's A * B, i.e. Mul(B, A)
  static vec rigidMatrixFromQuat(const vec& q, const vec& t);
  // The same into out (column-major), for callers that keep no list.
  static void rigidMatrixFromQuat(const float q[4], const float t[3], float out[16]);

  // --- spherical harmonics, bands 0..2 (out must already hold 9 vectors of >= 3 floats) ---
  static vec SinCosIndexed(float s, float c, int n);
  static void SHRotateZ(const SHCoeffs& in, SHCoeffs& out, float angle);
  static void SHRotateXPlus(const SHCoeffs& in, SHCoeffs& out);
  static void SHRotateXMinus(const SHCoeffs& in, SHCoeffs& out);

  // --- geometry ---
  static float calcAngle(float* a, float* b);
  static float Distance(const vec& a, const vec& b);
  static float distance(glm::vec3 a, glm::vec3 b);
  static glm::vec2 GetBoundaryIntersection(glm::vec2 p, glm::vec2 q, int& side);

  // --- projections and camera matrices ---
  static vec Projection(float fov, float aspect, float n, float f);
  static vec CreateProjectionMatrixFromFOVAndAspect(float fov, float aspect, float n, float f);
  static vec NonFace_CreateProjectionMatrixFromFOVAndAspect(float fov, float aspect, float n, float f);
  static vec CreateVerdaneProjectionMatrix(int width, int height, int rotation, int mode, float focal,
                                           float n, float f, const vec& block);
  static vec CreateProjectionMatrix(float width, float height, int rotation, int mode, float focal,
                                    float n, float f, const vec& block, bool flipY);
  static vec CreateProjectionMatrixRH(float width, float height, int rotation, int mode, float focal,
                                      float n, float f, const vec& block);
  static vec CreateProjectionMatrix_GL(float width, float height, int rotation, int mode, float fov,
                                       float n, float f, const vec& block);
  static vec CreateProjectionMatrix_FOV(float fov, float n, float f, int overrideMode, int width,
                                        int height, int rotation, int mode, bool flipY);
  static vec CreateProjectionMatrix_FOV_GL(float fov, int width, int height, float n, float f,
                                           int overrideMode, int rotation, int mode);
  // The same into a matrix, making no list.
  static void CreateProjectionMatrix_FOV_GL(float fov, int width, int height, float n, float f, int overrideMode,
                                            int rotation, int mode, glm::mat4& out);
  static vec CreateProjectionMatrix_Orth(float width, float height, int a, int b, int c, float n, float f);
  static vec GLM_Ortho(float aspectW, float aspectH, float size, float n, float f);
  static vec LookAt(const vec& eye, const vec& target, const vec& up, float handedness);
  static vec LookAtRH(const vec& eye, const vec& target, const vec& up);
  static vec GLM_LookAtLH(const vec& eye, const vec& target, const vec& up);
  static vec GLM_LookAtRH(const vec& eye, const vec& target, const vec& up);
  static vec CreateViewMatrix(const vec& q, const vec& t);
  static vec CreateMatrix(const vec& s, const vec& q, const vec& t);
  static vec CreateEyeMatrix(const vec& centre, const vec& gaze);
  static vec CreateEyeMatrix_EXT(const vec& gaze);
  static ARInfo getARInfo(int width, int height, int mode, bool mirrorColumns);
  static glm::mat2 GetTransformMat(int rotation, int flipX, int flipY);
  // The 4-float orientation block of a mode: quarter turns in bits 0-1, mirror x (4), mirror y (8).
  // Orientation codes come from scripts and hosts unchecked and only their low bits count, so
  // their arithmetic wraps instead of overflowing: (a - b) & 3, and that plus flags.
  static int TurnDifference(int a, int b) {
    return static_cast<int>((static_cast<unsigned>(a) - static_cast<unsigned>(b)) & 3u);
  }
  static int OrientationMode(int a, int b, int flags) {
    return static_cast<int>(static_cast<unsigned>(TurnDifference(a, b)) + static_cast<unsigned>(flags));
  }
  static vec OrientationBlock(int mode);

  // --- tracker-space (Dde) conversions and orientation transforms ---
  static void ConvertGLToDdeRotation(const vec& q, vec& out);
  static void ConvertGLToDdeTranslation(const vec& t, const vec& q, vec& out, int k);
  static void ConvertGLToDdeMeshVertices(const std::vector<glm::vec3>& in, std::vector<glm::vec3>& out,
                                         bool keepOrder, int k);
  static void KELO_ConvertGLToDdeRotation(const float* q, int n, float* out);
  static void KELO_ConvertGLToDdeTranslation(const float* t, int nt, const float* q, int nq, float* out,
                                             int k);
  static void KELO_ConvertGLToDdeMeshVertices(const float* in, int n, float* out, int k);
  static void KELO_ConvertGLToDdeMeshVerticesMirror(const float* in, int n, float* out, int k);
  static void KELO_PointsTransform(const float* in, int n, int W, int H, int a, int b, int c, float* out);
  static void KELO_PointsTransform_math(const float* in, int n, int W, int H, int a, int b, int c,
                                        float* out);
  static void KELO_PointsTransformNormalized(const float* in, int n, int a, int b, int c, float* out);
  // As KELO_PointsTransform for positions on the frame's continuous pixel grid, where pixel x
  // covers [x, x + 1): mirrors are W - x and H - y, as a mirrored texture sampled over the frame
  // puts them, so points land on the same pixels as the image they were found in.
  static void PointsTransformOnGrid(const float* in, int n, int W, int H, int a, int b, int c, float* out);
  static void KELO_MaskTransform(const float* in, int W, int H, int a, int b, int c, float* out);

  // Face-mesh vertex re-indexing: each vertex's mirror partner (an involution).
  static constexpr int kVertMirrorMapSize = 2332;
  KELO_API static const std::array<int, kVertMirrorMapSize> g_vert_mirror_map;
};
