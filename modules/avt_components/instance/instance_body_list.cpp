// Numbered parts of a body mesh ("<prefix>01", "<prefix>02", ...) shown or hidden by list; the
// enables go to the scene's avatar system, which owns the draw-call flags the drawing reads.
#include <fmt/format.h>

#include "core/mesh/mesh.h"
#include "modules/avt_components/behaviour/avatar_system.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly two digits must follow the whole prefix. With prefix "body", "body01" matches, while
// "body_a01" and "body1" don't.
bool IsNumberedPart(const std::string& name, const std::string& prefix) {
  const size_t n = name.size();
  return n >= 3 && IsDigit(name[n - 1]) && IsDigit(name[n - 2]) && name.compare(0, n - 2, prefix) == 0 &&
         n - 2 == prefix.size();
}

}  // namespace

// Returns true even when no bound object is a numbered body, so the result doesn't tell whether
// anything changed.
bool Instance::SetBodyVisibleList(const std::vector<int>& parts, bool visible, std::shared_ptr<SceneParams> scene) {
  for (const auto& object : mesh_objects) {
    const std::string& prefix = object->m_merge_prefix;
    if (!object->m_is_body || prefix.empty() || !object->m_mesh || object->m_mesh->primitives.empty()) continue;
    NameFlags table;
    for (int part : parts) {
      // The padding to two digits makes the key equal the primitive's name: part 3 of "body"
      // becomes "body03".
      const std::string name = fmt::format("{}{:02d}", prefix, part);
      table[name] = visible;
      KLOGI(LOG_MODULE_AVT, "{}: {} is visiable", "SetBodyVisibleList", name);
    }
    // Numbered parts left out of the list get the opposite state. For parts 01 to 03, a list of
    // {2} and visible = true, 02 is shown while 01 and 03 are hidden. The count test protects the
    // listed entries, and primitives without a number stay out of the table, so this call sets
    // nothing for them.
    for (const kelo::MeshPrimitive& p : object->m_mesh->primitives)
      if (IsNumberedPart(p.name, prefix) && !table.count(p.name)) table[p.name] = !visible;
    if (scene) {
      FAvatarSystem& items = scene->avatar_system;
      items.SetItemDrawcallEnable(items.FGetInstance(entity), static_cast<uint32_t>(object->GetUUID()), table);
    }
    // Set even when there is no scene to take the flags.
    object->m_need_combine = true;
    KLOGI(LOG_MODULE_AVT, "{}: list = {}, is_visible = {}", "SetBodyVisibleList", VectorToString(parts), visible);
  }
  return true;
}

}  // namespace Controller
