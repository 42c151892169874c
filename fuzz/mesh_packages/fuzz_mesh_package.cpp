// Mesh packages through the mesh component and two mesh objects of it, then through the
// draw-call combining and replacement the objects' updates run. A package is either refused
// with an exception, or gives objects whose mesh, bounding box and flip-books hold together.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "core/raw_item.h"
#include "mesh_package_input.h"
#include "modules/avt_components/bundles/draw_call.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "support/item_packages.h"
#include "utils/log.h"
#include "../input_parts.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckObject(const Controller::MeshComponentObject& o) {
  Check(o.m_mesh && o.m_mesh == o.m_draw_mesh);
  Check(o.m_bounding_box.size() == 6);
  for (const auto& [entry, uv] : o.m_uv_configs) {
    Check(uv.uv_anim_fps_rate >= 1.0f && uv.uv_anim_row >= 1 && uv.uv_anim_column >= 1);
    if (uv.use_uv_sheet) Check(static_cast<int64_t>(uv.uv_anim_row) * uv.uv_anim_column >= uv.uv_anim_frame_num);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kelo::Log::m_log_modules = 0;
    return true;
  }();
  (void)quiet;
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  kelo::test::PackageEntries files;
  for (const char* name : kelo::fuzz::kMeshPackageFiles) {
    std::string text = kelo::fuzz::NextPart<std::string>(at, end);
    if (!text.empty()) files[name] = std::move(text);
  }
  if (at < end) files["avatar.bin"] = std::string(at, end);
  CRawItem item(kelo::test::ArchiveOf(files));

  std::shared_ptr<Controller::MeshComponent> component;
  std::shared_ptr<Controller::MeshComponentObject> object, small;
  try {
    component = Controller::MakeGLReleasable<Controller::MeshComponent>(&item);
    object = Controller::MakeGLReleasable<Controller::MeshComponentObject>(&item, component.get(), false);
    small = Controller::MakeGLReleasable<Controller::MeshComponentObject>(&item, component.get(), true);
  } catch (const std::exception&) {
    return 0;  // refused, as item creation and binding refuse it
  }
  Check(component->m_mesh != nullptr);
  CheckObject(*object);
  CheckObject(*small);

  // What the updates do with the groups and a replacement of every draw call by the other object.
  Controller::MeshComponentObject& o = *object;
  Controller::CombineDrawcall_Impl(o.m_mesh, o.m_drawcall_combine_groups, o.m_draw_mesh);
  for (const std::string& name : Controller::GetDrawcallNames(*small->m_mesh)) o.AddReplaceDrawcall(small, name);
  for (const std::string& name : o.m_replace_dc) o.AddReplaceDrawcall(small, name);
  Controller::ReplaceDrawcall_Impl(o.m_mesh, o.m_replace_drawcalls, o.m_draw_mesh, o.m_mesh,
                                   o.m_drawcall_combine_groups);
  Check(o.m_mesh && o.m_draw_mesh && o.m_mesh->blendshape_cnt == component->m_mesh->blendshape_cnt);
  o.ReleaseGLResources();
  component->ReleaseGLResources();
  return 0;
}
