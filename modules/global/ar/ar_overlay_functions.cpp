#include "modules/global/ar/ar_overlay_functions.h"

#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/mesh/ar_mesh.h"
#include "modules/global/ar/ar_mesh_renderer.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "modules/webgl/native_gl_gate.h"
#include "utils/hmath.h"
#include "utils/log.h"

namespace args = kelo::script_args;

namespace {

// The face argument, or the face being processed when it is undefined or null; a face that is
// neither is a script error, as reading its mesh would be.
std::shared_ptr<kelo::JSARMesh> FaceMeshArg(duk_context* ctx, duk_idx_t i, const DukValue& vantelisk) {
  if (duk_is_undefined(ctx, i) || duk_is_null(ctx, i)) {
    vantelisk.push();
    if (duk_is_object(ctx, -1))
      duk_get_prop_string(ctx, -1, "m_face_param");
    else
      duk_push_undefined(ctx);
    duk_replace(ctx, i);
    duk_pop(ctx);
  }
  if (duk_is_undefined(ctx, i) || duk_is_null(ctx, i))
    (void)duk_type_error(ctx, "cannot read property 'ar_mesh' of %s", duk_is_null(ctx, i) ? "null" : "undefined");
  std::shared_ptr<kelo::JSARMesh> mesh = args::PropShared<kelo::JSARMesh>(ctx, i, "ar_mesh");
  if (!mesh) KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderAR: the face has no AR mesh, nothing drawn");
  return mesh;
}

// The tracking camera's projection for the frame's size and rotation against the default one.
std::vector<float> Projection(bool glForm) {
  KeloContext& c = g_context;
  const float fov = c.GetTrackingFOV();
  const int r = c.m_buf_mat.enabled ? 0 : c.m_rotation_mode;
  const int sizeRotation = c.m_ar_rotation;
  const int transform = HMath::TurnDifference(r, c.m_ar_rotation);
  if (glForm) return HMath::CreateProjectionMatrix_FOV_GL(fov, c.g_image_w, c.g_image_h, 0.1f, 300.0f, 0, sizeRotation, transform);
  return HMath::CreateProjectionMatrix_FOV(fov, 10.0f, 30000.0f, 0, c.g_image_w, c.g_image_h, sizeRotation, transform,
                                           g_projection_flip_y);
}

int PushOne(duk_context* ctx) {
  duk_push_int(ctx, 1);
  return 1;
}

int TexturedOverlay(DukValue::jscontext& js, bool v2) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 7);  // arguments past the last read as undefined
  const unsigned int texture = ScriptTextureArgument(ctx, 0, v2 ? "Vantelisk.RenderARV2" : "Vantelisk.RenderAR");
  std::string shader = args::String(ctx, 1, std::string());
  DukValue uniforms = DukValue::copy_from_stack(ctx, 2);
  const int withNormals = args::Integer(ctx, 4, 0);
  const int fillThirdStrip = args::Integer(ctx, 5, 0);
  const int keepGLState = args::Integer(ctx, 6, 0);
  const DukValue vantelisk = kelo::VanteliskObject();
  std::shared_ptr<kelo::JSARMesh> mesh = FaceMeshArg(ctx, 3, vantelisk);
  if (!mesh) return PushOne(ctx);
  // The technique is shared by every caller of the same text, and drawn into the framebuffer bound
  // now: a caller whose draw is refused sets none of its uniforms for the next one's frame.
  if (kelo::webgl::DrawRefusedForCaller()) return PushOne(ctx);
  mesh->ComputeMesh(0, withNormals, !v2);
  const int isBgra = kelo::ScriptGetInt(vantelisk, "m_is_bgra");
  RealRenderAR(texture, std::move(shader), uniforms, isBgra, mesh->m_vertices, mesh->m_normals, mesh->m_transform,
               Projection(v2), fillThirdStrip, keepGLState, v2);
  return PushOne(ctx);
}

}  // namespace

int RenderAR(DukValue::jscontext ctx) { return TexturedOverlay(ctx, false); }

int RenderARV2(DukValue::jscontext ctx) { return TexturedOverlay(ctx, true); }

int RenderARWithLight(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  duk_set_top(ctx, 6);
  std::string vertexShader = args::String(ctx, 0, std::string());
  std::string fragmentShader = args::String(ctx, 1, std::string());
  DukValue uniforms = DukValue::copy_from_stack(ctx, 2);
  const int keepGLState = args::Integer(ctx, 4, 0);
  const DukValue vantelisk = kelo::VanteliskObject();
  std::shared_ptr<kelo::JSARMesh> mesh = FaceMeshArg(ctx, 5, vantelisk);
  if (!mesh) return PushOne(ctx);
  mesh->ComputeMesh(0, 1, true);
  const int isBgra = kelo::ScriptGetInt(vantelisk, "m_is_bgra");
  RealRenderARWithLight(std::move(vertexShader), std::move(fragmentShader), uniforms, isBgra, mesh->m_vertices,
                        mesh->m_normals, mesh->m_transform, Projection(false), keepGLState, false);
  return PushOne(ctx);
}

int RenderARV3(DukValue::jscontext ctx) { return PushOne(ctx.get()); }
