/*
 * Draws one "billboard_ex2" quad for a script, taking anchor, corners and matrices from the
 * arguments and passing them to DrawBillboard. Any failed check returns 0 before that call, which
 * the script sees as undefined.
 */
#include <cmath>

#include "core/frame/frame_flags.h"
#include "core/kelo_context.h"
#include "core/mesh/ar_mesh.h"
#include "modules/global/passes/billboard_pass.h"
#include "modules/global/passes/billboard_quad.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "utils/hmath.h"

int RenderBillBoardV2(DukValue::jscontext jsctx) {
  using namespace kelo::billboard;
  namespace args = kelo::script_args;
  duk_context* ctx = jsctx.get();
  // Pads missing arguments with undefined, so the face that PushFace adds lands at index 7 and the
  // fixed indices used below stay valid.
  duk_set_top(ctx, 7);
  KeloContext& c = g_context;
  if (!PushFace(ctx)) return 0;
  const std::shared_ptr<kelo::JSARMesh> mesh = FaceMesh(ctx, duk_get_top_index(ctx), false);
  const uint32_t texture = ScriptTextureArgument(ctx, 0, "Vantelisk.RenderBillboardV2");
  const bool identityProjection = args::Int(ctx, 5, 0) != 0;
  const int baseVertex = args::PropInt(ctx, 1, "base_vertex", 0);
  // Without a mesh only a negative base_vertex can go on, because its anchor is the origin.
  if (!mesh && baseVertex >= 0) return 0;
  float anchor[3];
  if (!Anchor(mesh.get(), baseVertex, anchor)) return 0;
  if (args::PropString(ctx, 1, "type") != "billboard_ex2") return 0;
  float corners[12], uv[8];
  if (!ReadGeometry(ctx, 2, BoardType::Ex2, corners, uv)) return 0;
  // Mirroring goes into the vertex positions, so the view and projection matrices stay unmirrored.
  const float fx = kelo::MirrorX(c.m_mirror_flags) ? -1.0f : 1.0f;
  const float fy = kelo::MirrorY(c.m_mirror_flags) ? -1.0f : 1.0f;
  const VertexBlock block = BuildVertexBlock(corners, uv, anchor, fx, fy);

  // Identity also remains in use when the projection call returns fewer than 16 numbers.
  float pm[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (!identityProjection) {
    const std::vector<float> p = HMath::CreateProjectionMatrix_FOV_GL(c.GetTrackingFOV(), c.g_image_w, c.g_image_h,
                                                                      c.m_proj_gl_near, c.m_proj_gl_far, 0, 0, 0);
    if (p.size() >= 16) std::copy(p.begin(), p.begin() + 16, pm);
  }
  float view[16];
  if (!ViewMatrix(ctx, mesh.get(), baseVertex, view)) return 0;
  DrawBillboard(ctx, 1, block, texture, view, pm);
  duk_push_int(ctx, 1);
  return 1;
}
