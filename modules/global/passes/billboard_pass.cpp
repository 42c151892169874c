/*
 * Draws one textured quad for a script call, either placed in the tracked face's 3D space or laid
 * straight on the screen. The script arguments give the quad's corners and texture coordinates,
 * the face supplies an AR mesh for an anchor vertex and a model matrix, and global state supplies
 * mirroring, rotation and projection. The helpers read and check these parts; RenderBillBoard
 * combines them into a vertex block, a view matrix and a projection, which markers in the object's
 * name can replace with screen coordinates. Input that a helper refuses ends the call before the
 * quad is drawn.
 */
#include "modules/global/passes/billboard_pass.h"

#include <cmath>

#include "core/frame/frame_flags.h"
#include "core/kelo_context.h"
#include "core/mesh/ar_mesh.h"
#include "modules/global/passes/billboard_quad.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "script/dukglue/types.h"
#include "utils/hmath.h"
#include "utils/log.h"
#include "script/script_realm.h"

namespace kelo::billboard {
namespace {

namespace args = kelo::script_args;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Identity(float m[16]) { std::copy(kIdentity, kIdentity + 16, m); }

bool Has(const std::string& name, const char* marker) { return name.find(marker) != std::string::npos; }

int GlobalInt(duk_context* ctx, const char* key) {
  kelo::PushRealmGlobal(ctx, "Vantelisk");
  const int v = args::PropInt(ctx, -1, key, 0);
  duk_pop(ctx);
  return v;
}

}  // namespace

BoardType TypeOf(const std::string& type) {
  if (type == "billboard_ex2") return BoardType::Ex2;
  if (type == "billboard_ex") return BoardType::Ex;
  return BoardType::Plain;
}

bool ReadGeometry(duk_context* ctx, duk_idx_t g, BoardType type, float c[12], float uv[8]) {
  // Made absolute because the reads below push values, which would shift what a negative index
  // refers to.
  g = duk_normalize_index(ctx, g);
  const auto num = [&](const char* key) { return float(args::PropNumber(ctx, g, key, 0.0)); };
  const auto array = [&](const char* key, duk_uarridx_t n, float* out) {
    if (!args::PushProp(ctx, g, key)) return ReadNumbers(ctx, -1, n, out, key);  // no object: refused
    const bool ok = ReadNumbers(ctx, -1, n, out, key);
    duk_pop(ctx);
    return ok;
  };
  if (type == BoardType::Ex2) return array("v", 12, c) && array("vt", 8, uv);
  const float z0 = num("z0"), u0 = num("u0"), v0 = num("v0"), du = num("du"), dv = num("dv");
  // In the plain layout u runs against x: the first corner, at x0, takes u0 + du, and the second,
  // at x0 + dx, takes u0.
  const float uvs[8] = {u0 + du, v0, u0, v0, u0, v0 + dv, u0 + du, v0 + dv};
  std::copy(uvs, uvs + 8, uv);
  if (type == BoardType::Ex) {
    float o[8];
    if (!array("vtx", 8, o)) return false;
    // The outline's third and fourth points are corners 3 and 2.
    const float corners[12] = {o[0], o[1], z0, o[2], o[3], z0, o[6], o[7], z0, o[4], o[5], z0};
    std::copy(corners, corners + 12, c);
    return true;
  }
  const float x0 = num("x0"), y0 = num("y0"), dx = num("dx"), dy = num("dy");
  const float corners[12] = {x0, y0, z0, x0 + dx, y0, z0, x0 + dx, y0 + dy, z0, x0, y0 + dy, z0};
  std::copy(corners, corners + 12, c);
  return true;
}

// On true the face is left on top of the stack for the caller; on false the stack is as it was.
// Argument 6 wins over the global m_face_param.
bool PushFace(duk_context* ctx) {
  if (!duk_is_undefined(ctx, 6)) {
    duk_dup(ctx, 6);
    return true;
  }
  kelo::PushRealmGlobal(ctx, "Vantelisk");
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "m_face_param");
    duk_remove(ctx, -2);
  }
  if (duk_is_undefined(ctx, -1)) {
    duk_pop(ctx);
    return false;
  }
  return true;
}

std::shared_ptr<JSARMesh> FaceMesh(duk_context* ctx, duk_idx_t face, bool converted) {
  std::shared_ptr<JSARMesh> mesh = args::PropShared<JSARMesh>(ctx, face, "ar_mesh");
  if (mesh) mesh->ComputeMesh(0, 0, converted);
  return mesh;
}

bool Anchor(const JSARMesh* mesh, int baseVertex, float anchor[3]) {
  anchor[0] = anchor[1] = anchor[2] = 0.0f;
  if (baseVertex < 0) return true;
  const size_t at = size_t(baseVertex) * 3;
  // Three floats per vertex: base vertex 10 uses floats 30 to 32, so at least 33 must exist.
  // Negative values have already returned with a zero anchor and need no mesh.
  if (!mesh || at + 2 >= mesh->m_vertices.size()) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "billboard: base_vertex {} outside the AR mesh of {} vertices", baseVertex,
          mesh ? mesh->m_vertices.size() / 3 : 0);
    return false;
  }
  std::copy(&mesh->m_vertices[at], &mesh->m_vertices[at] + 3, anchor);
  return true;
}

bool ViewMatrix(duk_context* ctx, const JSARMesh* mesh, int baseVertex, float view[16]) {
  const bool given = !duk_is_undefined(ctx, 4);
  // -1 and -2 get the identity even when argument 4 is given; other negative values get it only
  // without that argument.
  if (baseVertex == -1 || baseVertex == -2 || (!given && baseVertex < 0)) {
    Identity(view);
    return true;
  }
  if (given) return ReadNumbers(ctx, 4, 16, view, "view matrix");
  // mesh is non-null here: this point needs baseVertex >= 0, and RenderBillBoard has already
  // returned for that case without a mesh.
  if (mesh->m_transform.size() < 16) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "billboard: AR mesh model matrix of {} numbers", mesh->m_transform.size());
    return false;
  }
  std::copy(mesh->m_transform.begin(), mesh->m_transform.begin() + 16, view);
  return true;
}

}  // namespace kelo::billboard

using namespace kelo::billboard;

// Returning 0 hands the script undefined, and 1 hands it the integer pushed last, so a script can
// tell a completed draw call from a refused one.
int RenderBillBoard(DukValue::jscontext jsctx) {
  namespace args = kelo::script_args;
  duk_context* ctx = jsctx.get();
  duk_set_top(ctx, 7);  // missing arguments read as undefined
  KeloContext& c = g_context;
  const int forcePortrait = GlobalInt(ctx, "force_portrait");
  if (!PushFace(ctx)) return 0;
  // Kept as an absolute index, since the face does not stay on top once later reads push values.
  const duk_idx_t face = duk_get_top_index(ctx);
  const std::shared_ptr<kelo::JSARMesh> mesh = FaceMesh(ctx, face, true);
  const int hack = args::PropInt(ctx, face, "hack_type", 0) & 0xFF;
  KLOGD(LOG_MODULE_KELO_GLOBAL, "hack_type:{} force_portrait:{}", hack == 0 && forcePortrait ? 1 : hack,
        forcePortrait);
  const int forcePortraitSingle = args::PropInt(ctx, face, "force_portrait_single", 0);
  int fullScreen = args::Int(ctx, 5, 0);
  const uint32_t texture = ScriptTextureArgument(ctx, 0, "Vantelisk.RenderBillboard");

  const std::string name = args::PropString(ctx, 1, "name");
  const int baseVertex = args::PropInt(ctx, 1, "base_vertex", 0);
  if (!mesh && baseVertex >= 0) return 0;
  float anchor[3];
  if (!Anchor(mesh.get(), baseVertex, anchor)) return 0;
  float corners[12], uv[8];
  if (!ReadGeometry(ctx, 2, TypeOf(args::PropString(ctx, 1, "type")), corners, uv)) return 0;

  const bool named = name.size() >= 3;
  float flipX = 1.0f;
  if (g_projection_flip_y) {
    if (named && (Has(name, "_fc") || Has(name, "_fg") || Has(name, "_bg")))
      fullScreen = 1;
    else
      flipX = -1.0f;
  }
  KLOGD(LOG_MODULE_KELO_GLOBAL, "flip_x0:{}", flipX);
  if (kelo::MirrorX(c.m_mirror_flags)) flipX = -flipX;
  KLOGD(LOG_MODULE_KELO_GLOBAL, "flip_x1:{}", flipX);
  const float flipY = kelo::MirrorY(c.m_mirror_flags) ? -1.0f : 1.0f;
  VertexBlock block = BuildVertexBlock(corners, uv, anchor, flipX, flipY);

  KLOGD(LOG_MODULE_KELO_GLOBAL, "isFullScreenObj:{}", fullScreen);
  KLOGD(LOG_MODULE_KELO_GLOBAL, "rmode:{},b flipx:{} b flipy:{} b rmode:{}", c.m_rotation_mode, c.m_buf_mat.flip_x,
        c.m_buf_mat.flip_y, c.m_buf_mat.rotation_mode);
  KLOGD(LOG_MODULE_KELO_GLOBAL, "vid:{}", baseVertex);

  const int W = c.g_image_w, H = c.g_image_h;
  const int rmode = c.m_buf_mat.enabled ? 0 : c.m_rotation_mode;
  const ARInfo frame = HMath::getARInfo(W, H, c.m_ar_rotation + c.m_ar_flags, false);
  const ARInfo orientation = HMath::getARInfo(W, H, HMath::OrientationMode(rmode, c.m_ar_rotation, c.m_ar_flags), true);
  float m[4] = {orientation.rotation[0], orientation.rotation[1], orientation.rotation[2], orientation.rotation[3]};
  if (!duk_is_undefined(ctx, 3)) {
    if (!ReadNumbers(ctx, 3, 4, m, "ar_mat")) return 0;
    if (c.m_buf_mat.enabled) {
      // forcePortrait and forcePortraitSingle count from 1 so that 0 can mean unset: 2 selects
      // mode 1. The matrix just read is replaced here, yet it still had to be readable.
      const int mode = forcePortrait ? forcePortrait - 1
                       : forcePortraitSingle ? forcePortraitSingle - 1
                                             : c.GetAlignedMode();
      KLOGD(LOG_MODULE_KELO_GLOBAL, "ar_mat:({},{},{},{})", m[0], m[1], m[2], m[3]);
      const ARInfo aligned = HMath::getARInfo(W, H, mode, false);
      std::copy(aligned.rotation, aligned.rotation + 4, m);
    }
    KLOGD(LOG_MODULE_KELO_GLOBAL, "ar_mat after:({},{},{},{})", m[0], m[1], m[2], m[3]);
  }

  float view[16];
  if (!ViewMatrix(ctx, mesh.get(), baseVertex, view)) return 0;
  if (!duk_is_undefined(ctx, 4))
    KLOGD(LOG_MODULE_KELO_GLOBAL, "view_mat_a {}:({},{},{},{}|{},{},{},{}|{},{},{},{}|{},{},{},{})",
          duk_get_length(ctx, 4), view[0], view[1], view[2], view[3], view[4], view[5], view[6], view[7], view[8],
          view[9], view[10], view[11], view[12], view[13], view[14], view[15]);

  // Dividing by 360 halves the angle on the way to radians: 60 degrees gives -1 / tan(30 degrees)
  // = -1.732.
  const float f = -1.0f / std::tan(c.GetTrackingFOV() * float(M_PI) / 360.0f);
  const float Aw = float(frame.width), Ah = float(frame.height);
  // The longer side gets the smaller factor, so shapes keep their proportions: 1280 x 720 gives kx
  // = 0.5625 * f and ky = f.
  float kx = f, ky = f;
  if (Ah < Aw)
    kx = f * Ah / Aw;
  else
    ky = f * Aw / Ah;
  if (g_projection_flip_y) ky = -ky;
  const float F = c.m_proj_far, N = c.m_proj_near;
  // Read by columns, the 1 that ends the third column makes w equal z, and after the division
  // depth N lands at -1 and F at 1. The 2 x 2 turn m is folded in with kx and ky.
  float pm[16] = {m[0] * kx, m[1] * ky, 0, 0, m[2] * kx, m[3] * ky, 0, 0, 0, 0, (F + N) / (F - N), 1,
                  0, 0, -2 * F * N / (F - N), 0};

  bool screenSpace = false;
  if (g_projection_flip_y && named) {
    if (Has(name, "_fc")) {
      // A name with _fcbg contains _fc but that marker holds no _bg, so it takes the far depth
      // here without also entering the pixel branch below.
      const float z = name.size() >= 5 && Has(name, "_fcbg") ? 0.9999f : 0.01f;
      for (int k = 0; k < 6; ++k) {
        // Only the sign of a corner counts, so a quad around the origin fills the whole clip
        // range; 0 goes to -1.
        block[3 * k] = block[3 * k] > 0 ? 1.0f : -1.0f;
        block[3 * k + 1] = block[3 * k + 1] > 0 ? 1.0f : -1.0f;
        block[3 * k + 2] = z;
      }
      screenSpace = true;
    }
    if (Has(name, "_fg") || Has(name, "_bg")) {
      float wd = float(W), hd = float(H);
      if (forcePortrait == 0) {
        wd = float(c.m_ar_size[0]);
        hd = float(c.m_ar_size[1]);
      } else if ((forcePortrait - 1) % 2 == 1) {
        // Forced values 2 and 4 stand for modes 1 and 3, which exchange width and height.
        std::swap(wd, hd);
      }
      for (int k = 0; k < 6; ++k) {
        block[3 * k] = 2 * block[3 * k] / wd;
        block[3 * k + 1] = 2 * block[3 * k + 1] / hd;
        block[3 * k + 2] = 0.001f;
      }
      screenSpace = true;
    }
  }
  if (screenSpace) {
    // The block is already in clip units, so only the turn m may still act on it. This must follow
    // ViewMatrix, whose result it overwrites.
    Identity(pm);
    Identity(view);
    view[0] = m[0];
    view[1] = m[1];
    view[4] = m[2];
    view[5] = m[3];
  }
  if (c.m_buf_mat.enabled && baseVertex == -3) {
    int a = c.GetAlignedMode();
    if (a == 1 || a == 3) a = 4 - a;
    const ARInfo ex = HMath::getARInfo(W, H, a, false);
    // Saved first, since view[0] is overwritten next; it serves as the scale for all four entries.
    const float s = view[0];
    view[0] = ex.rotation[0] * s;
    view[1] = ex.rotation[1] * s;
    view[4] = ex.rotation[2] * s;
    view[5] = ex.rotation[3] * s;
  }
  DrawBillboard(ctx, 1, block, texture, view, pm);
  duk_push_int(ctx, 1);
  return 1;
}
