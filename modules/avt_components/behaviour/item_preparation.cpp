// Applies the hide rules to the items of each dirty instance. A condition is met when a name of
// one of the instance's items, or a scene variable, matches it; a met mesh rule hides the items
// whose names match its hide pattern, a met draw-call rule hides its draw calls on every item
// that has them. Rules only ever hide, so their order does not matter.
#include <algorithm>

#include "modules/avt_components/behaviour/avatar_system.h"

namespace Controller {

void FAvatarSystem::Prepare() {
  bool any_dirty = false;
  for (uint32_t i = 1; i < m_store.Size() && !any_dirty; ++i) any_dirty = m_store[i].dirty;
  if (!any_dirty) return;  // previous results stand; no pattern is matched

  for (auto reg = mesh_regs.begin(); reg != mesh_regs.end(); ++reg) {
    MeshReg& r = reg.value();
    r.variable_match = std::any_of(variables.begin(), variables.end(),
                                   [&r](const std::string& v) { return r.pattern.Matches(v); });
  }
  for (uint32_t i = 1; i < m_store.Size(); ++i) {
    AvatarComponentData& record = m_store[i];
    if (!record.dirty) continue;
    record.dirty = false;
    Evaluate(record);
  }
}

void FAvatarSystem::Evaluate(AvatarComponentData& record) {
  for (auto item = record.items.begin(); item != record.items.end(); ++item) {
    AvatarComponentData::ItemState& state = item.value();
    state.visible = true;
    for (auto d = state.drawcall_visible.begin(); d != state.drawcall_visible.end(); ++d) d.value() = true;
  }
  for (auto reg = mesh_regs.begin(); reg != mesh_regs.end(); ++reg) {
    MeshReg& r = reg.value();
    r.match = r.variable_match;
    r.items.clear();
    for (auto item = record.items.begin(); item != record.items.end(); ++item) {
      if (!r.pattern.Matches(item->second.name)) continue;
      r.match = true;
      r.items.push_back(&item.value());
    }
  }
  const auto met = [this](const std::string& pattern) -> const MeshReg* {
    const auto found = mesh_regs.find(pattern);
    return found != mesh_regs.end() && found->second.match ? &found->second : nullptr;
  };
  for (const auto& entry : mesh_configs) {
    const MeshReg* hide = met(entry.second.hide);
    if (!hide || !met(entry.second.condition)) continue;
    for (AvatarComponentData::ItemState* item : hide->items) item->visible = false;
  }
  for (const auto& entry : drawcall_configs) {
    if (!met(entry.second.condition)) continue;
    for (const std::string& d : entry.second.drawcalls)
      for (auto item = record.items.begin(); item != record.items.end(); ++item) {
        NameFlags& flags = item.value().drawcall_visible;
        if (const auto found = flags.find(d); found != flags.end()) found.value() = false;
      }
  }
}

}  // namespace Controller
