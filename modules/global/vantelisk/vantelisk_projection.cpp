// Projection matrices for the frame being processed: every argument a script leaves out comes
// from the context's per-frame camera state or from the tracking camera.
#include <vector>

#include "core/kelo_context.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "utils/hmath.h"

namespace args = kelo::script_args;

// CreateProjectionMatrix and CreateProjectionMatrix_FOV pass this on at each call. A matrix a
// script made before the flag was set and then kept does not follow the change, so it can differ
// from one made later with the same arguments.
bool g_projection_flip_y = false;

namespace {

// The current rotation mode as the relative code sees it: 0 while the input buffer state is set.
int CurrentMode() { return g_context.m_buf_mat.enabled ? 0 : g_context.m_rotation_mode; }

// Rotation and flags are added into one code, while RelativeCode hands the two over separately;
// both are read at each call, so they follow the frame.
int ViewCode() { return g_context.m_ar_rotation + g_context.m_ar_flags; }

// The mode is a parameter rather than read here, so that CreateProjectionMatrix can put a script's
// own rotation in its place.
int RelativeCode(int mode) { return HMath::OrientationMode(mode, g_context.m_ar_rotation, g_context.m_ar_flags); }

int Push(duk_context* ctx, const std::vector<float>& m) {
  args::PushFloats(ctx, m);
  return 1;
}

}  // namespace

int CreateVerdaneProjectionMatrix(DukValue::jscontext ctx) {
  // Left-out numbers are 0 in this function, not the frame's size, focal length or planes: the
  // script is expected to give all five. Only the orientation codes come from the context.
  const int width = args::Integer(ctx, 0, 0);
  const int height = args::Integer(ctx, 1, 0);
  const float focal = args::Number(ctx, 2, 0.f);
  const float n = args::Number(ctx, 3, 0.f);
  const float f = args::Number(ctx, 4, 0.f);
  const std::vector<float> block = args::Floats(ctx, 5);
  return Push(ctx, HMath::CreateVerdaneProjectionMatrix(width, height, ViewCode(), RelativeCode(CurrentMode()), focal,
                                                        n, f, block));
}

int CreateProjectionMatrix(DukValue::jscontext ctx) {
  const float n = args::Number(ctx, 0, g_context.m_proj_near);
  const float f = args::Number(ctx, 1, g_context.m_proj_far);
  // A left-out block is passed on as an empty vector, the same value that a non-array gives.
  const std::vector<float> block = args::Given(ctx, 2) ? args::Floats(ctx, 2) : std::vector<float>();
  // -1 stands for "not given", so a script can ask for rotation 0 explicitly, and any negative
  // number falls back to the current mode. With the input buffer state set, leaving it out gives
  // mode 0, while giving 2 uses 2. The override reaches RelativeCode only; ViewCode stays the
  // frame's.
  const int rotation = args::Integer(ctx, 3, -1);
  const int mode = rotation >= 0 ? rotation : CurrentMode();
  return Push(ctx, HMath::CreateProjectionMatrix(static_cast<float>(g_context.g_image_w),
                                                 static_cast<float>(g_context.g_image_h), ViewCode(),
                                                 RelativeCode(mode), g_context.GetFocalLength(), n, f, block,
                                                 g_projection_flip_y));
}

int CreateProjectionMatrix_FOV(DukValue::jscontext ctx) {
  // The tracking camera's value is fetched on each call, even when the script gives its own, and
  // serves as the default below.
  float fov = g_context.GetTrackingFOV();
  fov = args::Number(ctx, 0, fov);
  const float n = args::Number(ctx, 1, g_context.m_proj_near);
  const float f = args::Number(ctx, 2, g_context.m_proj_far);
  // Since 0 is the default, a script giving 0 gets the same matrix as one leaving the argument
  // out.
  const int override_code = args::Integer(ctx, 3, 0);
  return Push(ctx, HMath::CreateProjectionMatrix_FOV(fov, n, f, override_code, g_context.g_image_w, g_context.g_image_h,
                                                     ViewCode(), RelativeCode(CurrentMode()), g_projection_flip_y));
}

int CreateProjectionMatrix_Orth(DukValue::jscontext ctx) {
  const float width = args::Number(ctx, 0, static_cast<float>(g_context.g_image_w));
  const float height = args::Number(ctx, 1, static_cast<float>(g_context.g_image_h));
  // Rotation, flips and mode can each be replaced by the script and go to HMath separately, not as
  // the combined codes. The default mode is m_rotation_mode as it stands, also while the input
  // buffer state is set, where CurrentMode would give 0. Near and far cannot be given here.
  const int rotation = args::Integer(ctx, 2, g_context.m_ar_rotation);
  const int flips = args::Integer(ctx, 3, g_context.m_ar_flags);
  const int mode = args::Integer(ctx, 4, g_context.m_rotation_mode);
  return Push(ctx, HMath::CreateProjectionMatrix_Orth(width, height, rotation, flips, mode, g_context.m_proj_near,
                                                      g_context.m_proj_far));
}

// Uses no orientation code, image size or flip flag: the same four numbers give the same matrix in
// any frame. A left-out aspect is 1, a square view, not the frame's ratio.
int NonFace_CreateProjectionMatrixFromFOVAndAspect(DukValue::jscontext ctx) {
  const float fov = args::Number(ctx, 0, g_context.GetTrackingFOV());
  const float aspect = args::Number(ctx, 1, 1.f);
  const float n = args::Number(ctx, 2, g_context.m_proj_near);
  const float f = args::Number(ctx, 3, g_context.m_proj_far);
  return Push(ctx, HMath::CreateProjectionMatrixFromFOVAndAspect(fov, aspect, n, f));
}

int CreateProjectionMatrix_FOV_GL(DukValue::jscontext ctx) {
  const float fov = args::Number(ctx, 0, g_context.GetTrackingFOV());
  const int width = args::Integer(ctx, 1, g_context.g_image_w);
  const int height = args::Integer(ctx, 2, g_context.g_image_h);
  // This function has its own pair of default planes, m_proj_gl_near and m_proj_gl_far, so
  // changing m_proj_near or m_proj_far does not affect it. The flip flag is not passed either.
  const float n = args::Number(ctx, 3, g_context.m_proj_gl_near);
  const float f = args::Number(ctx, 4, g_context.m_proj_gl_far);
  const int override_code = args::Integer(ctx, 5, 0);
  return Push(ctx, HMath::CreateProjectionMatrix_FOV_GL(fov, width, height, n, f, override_code, ViewCode(),
                                                        RelativeCode(CurrentMode())));
}

// For native callers, who must give each number themselves as nothing is defaulted. The
// orientation still comes from the context, so call it while the context holds the state of the
// frame the matrix is for.
std::vector<float> CreateProjectionMatrix_FOV_GLReal(float fov, int width, int height, float n, float f,
                                                     int override_code) {
  return HMath::CreateProjectionMatrix_FOV_GL(fov, width, height, n, f, override_code, ViewCode(),
                                              RelativeCode(CurrentMode()));
}

// Same calculation, written into the caller's matrix instead of a returned vector.
void CreateProjectionMatrix_FOV_GLReal(float fov, int width, int height, float n, float f, int override_code,
                                       glm::mat4& out) {
  HMath::CreateProjectionMatrix_FOV_GL(fov, width, height, n, f, override_code, ViewCode(), RelativeCode(CurrentMode()),
                                       out);
}
