// The AR mesh of the face being processed, projected to normalised frame coordinates for hosts.
#include <memory>
#include <vector>

#include "core/api/kelo_cxx_api.h"
#include "core/kelo_context.h"
#include "core/mesh/ar_mesh.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/global/passes/render_pass_support.h"
#include "utils/hmath.h"

namespace {

// The JSARMesh of Vantelisk.m_face_param, null without a face object or without a mesh handle.
std::shared_ptr<kelo::JSARMesh> CurrentFaceMesh() {
  duk_context* ctx = g_context.m_jscontext.get();
  if (!ctx) return nullptr;
  const DukValue vantelisk = kelo::VanteliskObject();
  if (!vantelisk.is_object()) return nullptr;
  vantelisk.push();
  duk_get_prop_string(ctx, -1, "m_face_param");
  std::shared_ptr<kelo::JSARMesh> mesh;
  if (duk_is_object(ctx, -1)) mesh = kelo::script_args::PropShared<kelo::JSARMesh>(ctx, -1, "ar_mesh");
  // Takes both the property and the object pushed above off the stack, whether or not a mesh was
  // found.
  duk_pop_2(ctx);
  return mesh;
}

}  // namespace

// Gives three floats per vertex in the mesh's order, and an empty list without a face mesh or
// without vertices. x and y are moved from the clip range -1 to 1 into 0 to 1; z is divided by w
// and keeps its own range.
KELO_API std::vector<float> GetARMesh2D() {
  std::vector<float> out;
  const std::shared_ptr<kelo::JSARMesh> mesh = CurrentFaceMesh();
  if (!mesh) return out;
  mesh->ComputeMesh(0, 0, true);
  if (mesh->m_vertices.empty()) return out;
  KeloContext& c = g_context;
  const std::vector<float> projection =
      HMath::CreateProjectionMatrix(float(c.g_image_w), float(c.g_image_h), c.m_rotation_mode, c.m_rotation_mode,
                                    c.GetFocalLength(), c.m_proj_near, c.m_proj_far, {}, false);
  // Joined once ahead of the loop, so each vertex needs a single matrix product.
  const std::vector<float> combined = HMath::Mul(mesh->m_transform, projection);
  out.reserve(mesh->m_vertices.size());
  // The fourth component stays 1 for the whole loop; only x, y and z are overwritten.
  std::vector<float> point(4, 1.0f);
  for (size_t i = 0; i + 2 < mesh->m_vertices.size(); i += 3) {
    point[0] = mesh->m_vertices[i];
    point[1] = mesh->m_vertices[i + 1];
    point[2] = mesh->m_vertices[i + 2];
    const std::vector<float> q = HMath::MulPoint2D(combined, point);
    // With q = (1, -2, z, 4) the point is x = (0.25 + 1) * 0.5 = 0.625 and y = (-0.5 + 1) * 0.5 =
    // 0.25.
    out.push_back((q[0] / q[3] + 1.0f) * 0.5f);
    out.push_back((q[1] / q[3] + 1.0f) * 0.5f);
    out.push_back(q[2] / q[3]);
  }
  return out;
}
