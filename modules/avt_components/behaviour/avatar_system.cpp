/*
 * Keeps a record of worn items for each avatar instance and answers whether an item or one of its
 * draw calls is shown. Calls resolve their instance and handle through Record and FindItem, which
 * log a warning and yield null on a miss. Adding or removing an item marks its record dirty, and a
 * changed variable marks the avatar records dirty, so that Prepare works out the hide results
 * again. Outside switches are stored apart from those results and the two are combined only when
 * queried. The file also classifies items by name prefix and counts the registrations that rules
 * share.
 */
#include "modules/avt_components/behaviour/avatar_system.h"

#include <algorithm>

#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The classification getters return references, so a miss needs a string that outlives the call.
const std::string& kEmpty = kelo::KeptText("");

// The shifts of the running seed make the result depend on order, so ("a", "b") and ("b", "a")
// normally land on different hashes.
void HashCombine(size_t& seed, std::string_view s) noexcept {
  seed ^= std::hash<std::string_view>{}(s) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace

FAvatarSystem::FAvatarSystem(Kelo::FEngine& engine) : FBaseManager(engine) {
  bundle_resource_type_map.max_load_factor(1.0f);
  bundle_resource_body_part_type_map.max_load_factor(1.0f);
}

size_t FAvatarSystem::RuleKeyHash::operator()(const MeshConfigKey& k) const noexcept {
  size_t seed = 0;
  HashCombine(seed, k.first);
  HashCombine(seed, k.second);
  return seed;
}

// The draw calls are mixed in list order, in line with key equality: the same names in another
// order make a different key. Collisions are harmless, since the table compares whole keys.
size_t FAvatarSystem::RuleKeyHash::operator()(const DrawcallConfigKey& k) const noexcept {
  size_t seed = 0;
  HashCombine(seed, std::get<0>(k));
  HashCombine(seed, std::get<1>(k));
  for (const std::string& d : std::get<2>(k)) HashCombine(seed, d);
  return seed;
}

// Record 0 belongs to no avatar: writing to it would make the default record differ from a new one.
AvatarComponentData* FAvatarSystem::Record(ComponentInstance instance, const char* operation) {
  // as_const selects the const overload; without it this function would call itself forever.
  // Casting the const away is valid because this object, and so its records, are not const here.
  return const_cast<AvatarComponentData*>(std::as_const(*this).Record(instance, operation));
}

const AvatarComponentData* FAvatarSystem::Record(ComponentInstance instance, const char* operation) const {
  // Size() counts the default record, so with two avatars it is 3 and only instances 1 and 2 pass.
  if (instance.asValue() == 0 || instance.asValue() >= m_store.Size()) {
    KLOGW(LOG_MODULE_AVT, "{}: invalid instance {}", operation, instance.asValue());
    return nullptr;
  }
  return &m_store.At(instance.asValue());
}

AvatarComponentData::ItemState* FAvatarSystem::FindItem(ComponentInstance instance, uint32_t handle,
                                                        const char* operation) {
  return const_cast<AvatarComponentData::ItemState*>(std::as_const(*this).FindItem(instance, handle, operation));
}

// The pointer leads into the item table, which moves its entries on insertion and removal, so use
// it at once and don't hold it across AddItem or RemoveItem.
const AvatarComponentData::ItemState* FAvatarSystem::FindItem(ComponentInstance instance, uint32_t handle,
                                                              const char* operation) const {
  const AvatarComponentData* record = Record(instance, operation);
  if (!record) return nullptr;
  const auto found = record->items.find(handle);
  if (found == record->items.end()) {
    KLOGW(LOG_MODULE_AVT, "{}: find no item, handle = {}", operation, handle);
    return nullptr;
  }
  return &found->second;
}

bool FAvatarSystem::AddItem(ComponentInstance instance, uint32_t handle, const std::string& name,
                            const std::vector<std::string>& drawcalls) {
  KLOGI(LOG_MODULE_AVT, "{}: add item, handle = {}, name {}", "AddItem", handle, name);
  AvatarComponentData* record = Record(instance, "AddItem");
  if (!record) return false;
  if (name.empty()) {
    // Animation bundles carry no resource name (their readers take none), so a nameless item is
    // what every bound animation gives: no fault, so no warning.
    KLOGI(LOG_MODULE_AVT, "{}: empty item name", "AddItem");
    return false;
  }
  if (record->items.contains(handle)) {
    KLOGW(LOG_MODULE_AVT, "{}: same item has been added, handle = {}, name = {}", "AddItem", handle, name);
    return false;
  }
  AvatarComponentData::ItemState item;
  item.handle = handle;
  item.name = name;
  // Needs item.name set first, as both types are derived from it.
  Classify(item);
  // Both tables start with the same names switched on; a name repeated in the list is ignored by
  // emplace. The drawcall_visible entries also define which draw calls the item has, which
  // IsDrawcallEnabled relies on.
  for (const std::string& d : drawcalls) {
    item.drawcall_visible.emplace(d, true);
    item.drawcall_enable.emplace(d, true);
  }
  record->items.emplace(handle, std::move(item));
  // The new item shows as visible until Prepare has applied the hide rules, and it may itself meet
  // a rule that hides other items.
  record->dirty = true;
  return true;
}

bool FAvatarSystem::RemoveItem(ComponentInstance instance, uint32_t handle) {
  KLOGI(LOG_MODULE_AVT, "{}: remove item, handle = {}", "RemoveItem", handle);
  // This check covers both the instance and the handle, so the At call below cannot raise.
  if (!FindItem(instance, handle, "RemoveItem")) return false;
  AvatarComponentData& record = m_store.At(instance.asValue());
  record.items.erase(handle);
  // The removed item may have been what met a rule's condition, so the remaining items must be
  // evaluated again.
  record.dirty = true;
  return true;
}

bool FAvatarSystem::SetItemEnable(ComponentInstance instance, uint32_t handle, bool on) {
  AvatarComponentData::ItemState* item = FindItem(instance, handle, "SetItemEnable");
  if (!item) return false;
  // No dirty mark is needed: IsItemEnabled reads this switch directly, and the hide result in
  // visible is left alone.
  item->enable = on;
  return true;
}

bool FAvatarSystem::SetItemDrawcallEnable(ComponentInstance instance, uint32_t handle, const NameFlags& flags) {
  AvatarComponentData::ItemState* item = FindItem(instance, handle, "SetItemDrawcallEnable");
  if (!item) return false;
  // Draw calls absent from flags keep their switch. A name the item never listed is stored too,
  // but has no effect because IsDrawcallEnabled asks drawcall_visible first.
  for (const auto& [drawcall, on] : flags) item->drawcall_enable[drawcall] = on;
  return true;
}

bool FAvatarSystem::IsItemEnabled(ComponentInstance instance, uint32_t handle) const {
  const AvatarComponentData::ItemState* item = FindItem(instance, handle, "IsItemEnabled");
  // Either side can hide the item: with enable true and visible false the answer is false. A
  // missing item counts as off.
  return item && item->enable && item->visible;
}

// A draw call the item never listed is off, whatever its outside switch says.
bool FAvatarSystem::IsDrawcallEnabled(ComponentInstance instance, uint32_t handle, std::string_view drawcall) const {
  // Only the draw call's own flags are consulted, not the item's enable or visible, so a true here
  // doesn't mean that the item itself is shown.
  const AvatarComponentData::ItemState* item = FindItem(instance, handle, "IsDrawcallEnabled");
  if (!item) return false;
  const auto visible = item->drawcall_visible.find(drawcall);
  if (visible == item->drawcall_visible.end() || !visible->second) return false;
  const auto enable = item->drawcall_enable.find(drawcall);
  return enable == item->drawcall_enable.end() || enable->second;
}

void FAvatarSystem::SetHatType(ComponentInstance instance, int32_t hat_type) {
  AvatarComponentData* record = Record(instance, "SetHatType");
  if (!record) return;
  KLOGI(LOG_MODULE_AVT, "{}: hat type {}", "SetHatType", hat_type);
  record->hat_type = hat_type;
}

int32_t FAvatarSystem::GetHatType(ComponentInstance instance) const {
  const AvatarComponentData* record = Record(instance, "GetHatType");
  // An invalid instance gives 0, which is also the value of a record whose hat type was never set.
  return record ? record->hat_type : 0;
}

const std::string& FAvatarSystem::GetBundleResourceType(ComponentInstance instance, uint32_t handle) const {
  const AvatarComponentData::ItemState* item = FindItem(instance, handle, "GetBundleResourceType");
  return item ? item->resource_type : kEmpty;
}

const std::string& FAvatarSystem::GetBundleBodyPartType(ComponentInstance instance, uint32_t handle) const {
  const AvatarComponentData::ItemState* item = FindItem(instance, handle, "GetBundleBodyPartType");
  return item ? item->body_part_type : kEmpty;
}

// The longest prefix wins; the empty prefix, when present, is the fallback for every other name.
std::string FAvatarSystem::QueryBundleResourceType(const std::string& name) const {
  // Two different prefixes of one name can't have equal length, so the unordered iteration can't
  // change the result. With the keys "hat" and "hat_red", the name "hat_red_01" matches both, and
  // 7 characters beat 3 in either order.
  const std::string* best = &kEmpty;
  for (const auto& entry : bundle_resource_type_map)
    if (entry.first.size() > best->size() && name.starts_with(entry.first)) best = &entry.first;
  const auto found = bundle_resource_type_map.find(*best);
  return found == bundle_resource_type_map.end() ? std::string() : found->second;
}

// Searches the sets in the map's unspecified order and returns the first hit, so the answer is
// definite only while a type is listed under a single body part.
std::string FAvatarSystem::QueryBundleBodyPartType(const std::string& resource_type) const {
  for (const auto& [body_part, types] : bundle_resource_body_part_type_map)
    if (types.contains(resource_type)) return body_part;
  return {};
}

void FAvatarSystem::Classify(AvatarComponentData::ItemState& item) const {
  // The order matters: the body part is looked up from the resource type assigned here.
  item.resource_type = QueryBundleResourceType(item.name);
  item.body_part_type = QueryBundleBodyPartType(item.resource_type);
}

void FAvatarSystem::UpdateBundleResourceTypeMap(const ResourceTypeMap& types, const BodyPartTypeMap& body_parts) {
  // Both maps must be in place before the loop below, since Classify reads them together.
  if (&types != &bundle_resource_type_map) bundle_resource_type_map = types;
  if (&body_parts != &bundle_resource_body_part_type_map) bundle_resource_body_part_type_map = body_parts;
  for (uint32_t i = 1; i < m_store.Size(); ++i)
    for (auto it = m_store[i].items.begin(); it != m_store[i].items.end(); ++it) Classify(it.value());
}

bool FAvatarSystem::AddVariable(const std::string& name) {
  // Variables are a plain set, not counted: after two additions of a name, one removal takes it
  // away. Repeated additions leave the records clean.
  if (!variables.insert(name).second) return false;
  SetAllDirty();
  return true;
}

bool FAvatarSystem::RemoveVariable(const std::string& name) {
  if (!variables.erase(name)) return false;
  SetAllDirty();
  return true;
}

void FAvatarSystem::SetAllDirty() {
  // Starts at 1 to leave the default record untouched.
  for (uint32_t i = 1; i < m_store.Size(); ++i) m_store[i].dirty = true;
}

bool FAvatarSystem::AddMeshReg(const std::string& pattern) {
  std::optional<NamePattern> compiled;
  const bool added = !mesh_regs.contains(pattern);
  // Compiled only for a new pattern, as a registered one already holds its compiled form.
  if (added) compiled.emplace(pattern);  // raises before anything is registered
  AddMeshReg(pattern, compiled);
  return added;
}

// Precondition: compiled holds a value unless the pattern is already registered. The table is
// checked on each call, so registering the same pattern twice in a row is fine: the second call
// only raises the count to 2.
void FAvatarSystem::AddMeshReg(const std::string& pattern, std::optional<NamePattern>& compiled) {
  if (const auto found = mesh_regs.find(pattern); found != mesh_regs.end()) {
    ++found.value().count;
    return;
  }
  mesh_regs.emplace(pattern, MeshReg(std::move(*compiled)));
}

bool FAvatarSystem::RemoveMeshReg(const std::string& pattern) {
  const auto found = mesh_regs.find(pattern);
  if (found == mesh_regs.end()) return false;
  // Compares the count before lowering it: at 2 it drops to 1 and the entry stays, at 1 it falls
  // through to the erase. False therefore means either still in use or never registered.
  if (found.value().count-- > 1) return false;
  mesh_regs.erase(found);
  return true;
}

bool FAvatarSystem::AddDrawcall(const std::string& drawcall) {
  // A new entry starts at 1, so only a repeated addition raises the count. True tells the caller
  // that this was the first registration.
  const auto [it, added] = drawcall_regs.emplace(drawcall, 1);
  if (!added) ++it.value();
  return added;
}

bool FAvatarSystem::RemoveDrawcall(const std::string& drawcall) {
  const auto found = drawcall_regs.find(drawcall);
  if (found == drawcall_regs.end()) return false;
  // Same counting as in RemoveMeshReg: true comes only with the removal that drops the last
  // registration.
  if (found.value()-- > 1) return false;
  drawcall_regs.erase(found);
  return true;
}

// A registered pattern has a count of at least 1, so 0 means that it isn't registered.
int32_t FAvatarSystem::MeshRegCount(const std::string& pattern) const {
  const auto found = mesh_regs.find(pattern);
  return found == mesh_regs.end() ? 0 : found->second.count;
}

int32_t FAvatarSystem::DrawcallRegCount(const std::string& drawcall) const {
  const auto found = drawcall_regs.find(drawcall);
  return found == drawcall_regs.end() ? 0 : found->second;
}

// Replaces the whole list; GetRenderOrder hands out a copy, so callers can't alter the stored
// order through it.
void FAvatarSystem::SetRenderOrder(std::vector<std::string> order) { render_order = std::move(order); }

std::vector<std::string> FAvatarSystem::GetRenderOrder() const { return render_order; }

}  // namespace Controller
