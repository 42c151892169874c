// The exports with C++ symbols, for C++ hosts and the library's own frame drivers: the
// extern "C++" block of kelo.map. C hosts include kelo.h, which declares none of these.
//
// Two exports of that block are static data members, declared with their classes and not part of
// the installed headers: kelo::Log::m_log_modules (utils/log.h), HMath::g_vert_mirror_map
// (utils/hmath.h).
#pragma once

#ifndef __cplusplus
#error "kelo_cxx_api.h declares C++ functions; C hosts include kelo.h"
#endif

#include <cstdint>
#include <memory>
#include <vector>

#include "face_change/face_pose_cxx_api.h"          // crossProduct, SeparateChannels
#include "face_makeup/face_template_cxx_api.h"  // distanceP, calcAngle
#include "modules/makeup/makeup_geometry_cxx_api.h"  // calcInterpolatePoints, RotateVector, calcAngle, ...
#include "tflib/ssd_bbox.h"                     // ApplyNMSFast, DecodeBBoxes, IntersectBBox, ClipBBox, BBoxSize
#include "utils/kelo_api.h"

class BulletPhysics;
class GLRenderTarget;
class MMDPhysics;

// ---- Set-up and items (kelo_c_api.h): both do nothing, kept for hosts that call them ----
KELO_API void vkInitReal();
KELO_API void vkLoadExtendedARData(char* data, int size);

// ---- Inert exports (kelo_profiling_api.h, kelo_image_beauty_api.h): they read no argument ----
// Nothing, and 1.
KELO_API void vkLoadAnimModelSrc(void* data, int size);
KELO_API int vkLoadAnimModel(void* data, int size);
// An image-view record of the image-beauty family; only this signature names it.
struct VkImageView;
// -1.
KELO_API int vkImageBeautyGetResultImpl(VkImageView* view, const char* key, const int* items, int count, bool flag);

// ---- AR face mesh (modules/global/ar/ar_mesh_2d.cpp) ----
// The AR mesh of Vantelisk.m_face_param projected to the frame: per vertex x and y from 0 to 1
// and the depth after the divide; empty without a face object or without vertices.
KELO_API std::vector<float> GetARMesh2D();

// ---- Queries (kelo_query_api.h) ----
// What vkGetFaceInfo, vkGetAIInfo and their Rotated forms call.
KELO_API int vkGetFaceInfo_Impl(int face_id, const char* name, void* pret, int num, bool processed);
KELO_API int vkGetAIInfo_Impl(int index, const char* name, void* pret, int num, bool rotated);
// Three floats: Euler angles in radians of the head rotation.
KELO_API int GetFaceRotationEuler(int face_id, void* out, bool processed);
// One int: the expression-type mask. Always 1.
KELO_API int ExpressionDetectorGetResultExpressionType(int face_id, void* out, bool processed);
// One int: the tongue direction code of the face the latest face query named.
KELO_API int TongueDirectionDetector(int face_id, const char* name, void* out, int num, bool processed);
// The AIParams code and AI type of an AI-query key; both stay as given for an unknown key.
KELO_API bool PreCheckInfoAccess(const char* key, int unused, int& info_code, uint64_t& type, bool& checked,
                                 bool& reserved);

// ---- Tracking and the AI processors (kelo_settings_api.h, kelo_ai_api.h) ----
// The tracking call without the global mutex, for callers that hold it.
KELO_API int vkTrackFace_Impl(int in_format, void* in_ptr, int width, int height, bool with_tongue);
KELO_API void vkHumanProcessorSetResetEveryNFrames(int n);

// ---- Rendering (kelo_render_api.h) ----
// The full-path driver vkRender forwards to, with the same arguments and result.
KELO_API int vkRenderItemsEx2_Impl(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                                   int frame_id, int* items, int item_count, int flags, const uint32_t* masks);
// The bundle-path driver vkRenderBundles and vkRenderBundlesEx forward to.
KELO_API int vkRenderBundles_Impl(int out_format, void* out_ptr, int in_format, void* in_ptr, int width, int height,
                                  int frame_id, int* items, int item_count, int flags, const uint32_t* masks);
// One texture into the rectangle (x, y, width, height) of the bound target: its coordinate turned
// by mat_rot about the centre, fitted (fit_mode > 0, black bars) or filled at crop_position, then
// through mtx; bgra swaps red and blue. A rectangle side of 0 or less draws nothing.
KELO_API void DrawSubRect_Impl(unsigned int texture, const std::vector<int>& rect, const std::vector<float>& mtx,
                               const std::vector<float>& mat_rot, int texture_width, int texture_height,
                               int rotation_mode, float crop_position, int fit_mode, bool bgra);

// ---- Frame input and output (kelo_frame_api.h) ----
KELO_API void vkGetInputCameraMatrix(int& flip_x, int& flip_y, int& rotation_mode);
// Copies one input matrix into the other when only the source one is enabled.
KELO_API void ConvertMatrix(bool to_texture);
KELO_API void vkGetOutputResolution(int& width, int& height);
KELO_API int vkGetMultiSamples();
// The frame into the raw input texture and the CPU description at the working size, plus the
// output preparation of formats 3 and 10. False (logged) when the host's data is refused or GL
// gives no target to convert it into.
KELO_API bool InputProcess(int in_format, void* in_ptr, int out_format, void* out_ptr, int width, int height,
                           bool prepare_texture, bool apply_texture_matrix);
// The main frame target delivered in out_format. 1, also for a rejected format; 0 (logged) when
// the host's pointers or strides are refused.
KELO_API int OutputProcess(int out_format, void* out_ptr, int width, int height,
                           std::shared_ptr<GLRenderTarget> target);

// ---- Rigid-body physics (kelo_physics_api.h) ----
// Hosts bind it by its decorated name, _Z19physicsAddRigidBodyPcS_S_Pf. Adds one item to the
// world physicsSetup made: 0; -1 when the item is refused; 0 and nothing before set-up.
KELO_API int physicsAddRigidBody(char* rigid_json, char* joints_json, char* item_id, float* init_pos);
// The world, the rigid-body manager and the initialised flag. The library keeps its own
// references to them, so a host reads them where the library defines them (dlsym on libkelo.so),
// not through a copy of its own.
extern KELO_API std::shared_ptr<BulletPhysics> bulletPhysics;
extern KELO_API std::shared_ptr<MMDPhysics> mmdPhysics;
extern KELO_API bool isPhysicsInit;
