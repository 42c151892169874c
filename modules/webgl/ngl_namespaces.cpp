#include "modules/webgl/ngl_namespaces.h"

#include <map>
#include <utility>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/webgl/drawn_for_items.h"
#include "modules/webgl/webgl_checks.h"
#include "utils/count_limits.h"

namespace kelo::webgl {
namespace {

// An item's namespace, what each entry made by name is charged, and what passes keep for it.
struct ItemNamespace {
  TechniqueTable techniques;
  TargetTable targets;
  BufferTable vbos, ebos;
  std::map<std::pair<NamedKind, std::string>, uint64_t> charged;
  std::unordered_map<const void*, std::shared_ptr<void>> kept;

  Namespace Tables() { return {techniques, targets, vbos, ebos}; }
};

// Only used on the GL thread under the global mutex, like every script call and pass. Never
// destroyed: what an item not yet released at process exit keeps would be torn down after the
// context's deletion lists and heap it releases through.
std::unordered_map<GLOwner, std::unique_ptr<ItemNamespace>>& Items() {
  static auto& items = *new std::unordered_map<GLOwner, std::unique_ptr<ItemNamespace>>;
  return items;
}

ItemNamespace* Existing(GLOwner owner) {
  auto it = Items().find(owner);
  return it == Items().end() ? nullptr : it->second.get();
}

// Made before it is entered, so a refused allocation leaves no empty entry behind.
ItemNamespace& Made(GLOwner owner) {
  if (ItemNamespace* space = Existing(owner)) return *space;
  auto space = std::make_unique<ItemNamespace>();
  return *Items().emplace(owner, std::move(space)).first->second;
}

Namespace Library() { return {g_context.m_techniques, g_context.m_rtts, g_context.m_vbos, g_context.m_ebos}; }

template <class Table>
auto Lookup(Table& table, const std::string& name) -> typename Table::mapped_type {
  auto it = table.find(name);
  return it == table.end() ? typename Table::mapped_type{} : it->second;
}

// The owner's entry, else the library's.
template <class Pick>
auto FindIn(GLOwner owner, const std::string& name, Pick pick) {
  using Value = decltype(Lookup(pick(Library()), name));
  if (!owner) return Found<Value>{Lookup(pick(Library()), name), true};
  if (ItemNamespace* own = Existing(owner))
    if (Value value = Lookup(pick(own->Tables()), name)) return Found<Value>{std::move(value), true};
  return Found<Value>{Lookup(pick(Library()), name), false};
}

void DeleteBuffers(BufferTable& table) {
  if (IS_SAFE_RELEASE || !glad_glDeleteBuffers) return;
  for (auto& [name, buffer] : table)
    if (buffer != 0) glDeleteBuffers(1, &buffer);
}

// What the owner was charged for its names is given back, its buffers are deleted, and its named
// objects go.
void ReleaseNamed(GLOwner owner, ItemNamespace& space) {
  for (const auto& [key, bytes] : space.charged) Charge(owner, -1, -int64_t(bytes));
  space.charged.clear();
  DeleteBuffers(space.vbos);
  DeleteBuffers(space.ebos);
  space.vbos.clear();
  space.ebos.clear();
  space.targets.clear();
  space.techniques.clear();
}

}  // namespace

Namespace NamespaceOf(GLOwner owner) { return owner ? Made(owner).Tables() : Library(); }

Found<std::shared_ptr<GLTechnique>> FindTechnique(GLOwner owner, const std::string& name) {
  return FindIn(owner, name, [](Namespace n) -> TechniqueTable& { return n.techniques; });
}

Found<std::shared_ptr<GLRenderTarget>> FindTarget(GLOwner owner, const std::string& name) {
  Found<std::shared_ptr<GLRenderTarget>> found = FindIn(owner, name, [](Namespace n) -> TargetTable& { return n.targets; });
  // A library target holding what the library drew for another item is not there for this one.
  const GLRenderTarget* library = found.own ? nullptr : found.value.get();
  if (library && (HoldsAnothersDrawing(library->tex, owner) || HoldsAnothersDrawing(library->texDepth, owner)))
    return {};
  return found;
}

Found<uint32_t> FindBuffer(GLOwner owner, NamedKind kind, const std::string& name) {
  return FindIn(owner, name, [kind](Namespace n) -> BufferTable& { return n.Buffers(kind); });
}

bool HoldsTechnique(GLOwner owner, const GLTechniqueBase& technique) {
  return !owner || NameOfTechnique(owner, technique) != nullptr;
}

const std::string* NameOfTechnique(GLOwner owner, const GLTechniqueBase& technique) {
  ItemNamespace* own = Existing(owner);
  if (!own) return nullptr;
  for (const auto& [name, held] : own->techniques)
    if (held.get() == &technique) return &name;
  return nullptr;
}

bool HoldsTarget(GLOwner owner, const GLRenderTarget& target) {
  if (!owner) return true;
  ItemNamespace* own = Existing(owner);
  if (!own) return false;
  for (const auto& [name, held] : own->targets)
    if (held.get() == &target) return true;
  return false;
}

namespace {

bool HoldsName(const ItemNamespace& space, ScriptGLKind kind, uint32_t name) {
  switch (kind) {
    case ScriptGLKind::kBuffer:
      for (const BufferTable* table : {&space.vbos, &space.ebos})
        for (const auto& [key, held] : *table)
          if (held == name) return true;
      return false;
    case ScriptGLKind::kFramebuffer:
    case ScriptGLKind::kTexture:
      for (const auto& [key, target] : space.targets)
        if (target && (kind == ScriptGLKind::kFramebuffer ? target->fbo : target->tex) == name) return true;
      return false;
    default: return false;  // an item's namespace holds no programs, shaders or renderbuffers by number
  }
}

}  // namespace

bool HoldsBuffer(GLOwner owner, uint32_t buffer) {
  const ItemNamespace* own = Existing(owner);
  return buffer != 0 && own && HoldsName(*own, ScriptGLKind::kBuffer, buffer);
}

bool HeldByAnotherItem(ScriptGLKind kind, uint32_t name, GLOwner owner) {
  if (name == 0) return false;
  for (const auto& [holder, space] : Items())
    if (holder != owner && HoldsName(*space, kind, name)) return true;
  return false;
}

void ChargeNamed(GLOwner owner, NamedKind kind, const std::string& name, uint64_t bytes, const char* call) {
  if (!owner) return;
  if (name.size() > kMaxObjectNameBytes)
    throw WebGLError(std::string(call) + ": a name of " + std::to_string(name.size()) + " bytes, above the limit of " +
                     std::to_string(kMaxObjectNameBytes));
  // The tables keep the name twice: the entry's key and its charge's.
  bytes += 2 * name.size();
  auto& charged = Made(owner).charged;
  const auto key = std::make_pair(kind, name);
  auto it = charged.find(key);
  const bool first = it == charged.end();
  const uint64_t before = first ? 0 : it->second;
  NeedRoom(owner, call, first ? 1 : 0, bytes, before);
  Charge(owner, first ? 1 : 0, int64_t(bytes) - int64_t(before));
  if (first) it = charged.emplace(key, 0).first;
  it->second = bytes;
}

void UnchargeNamed(GLOwner owner, NamedKind kind, const std::string& name) {
  ItemNamespace* own = Existing(owner);
  if (!own) return;
  auto it = own->charged.find(std::make_pair(kind, name));
  if (it == own->charged.end()) return;
  Charge(owner, -1, -int64_t(it->second));
  own->charged.erase(it);
}

uint64_t NamedBytes(GLOwner owner, NamedKind kind, const std::string& name) {
  ItemNamespace* own = Existing(owner);
  if (!own) return 0;
  auto it = own->charged.find(std::make_pair(kind, name));
  return it == own->charged.end() ? 0 : it->second;
}

void ForEachName(NameVisit visit, void* data) {
  const auto each = [&](GLOwner owner, Namespace n) {
    for (const auto& entry : n.targets) visit(data, owner, NamedKind::kTarget, entry.first);
    for (const auto& entry : n.techniques) visit(data, owner, NamedKind::kTechnique, entry.first);
    for (const auto& entry : n.vbos) visit(data, owner, NamedKind::kVertexBuffer, entry.first);
    for (const auto& entry : n.ebos) visit(data, owner, NamedKind::kIndexBuffer, entry.first);
  };
  each(nullptr, Library());
  for (const auto& [owner, space] : Items()) each(owner, space->Tables());
}

std::shared_ptr<void>& KeptSlot(GLOwner owner, const void* tag) {
  if (!owner) {
    // Never destroyed, as the items' namespaces are not.
    static auto& library = *new std::unordered_map<const void*, std::shared_ptr<void>>;
    return library[tag];
  }
  return Made(owner).kept[tag];
}

void ReleaseNamespaceOf(GLOwner owner) {
  auto it = Items().find(owner);
  if (it == Items().end()) return;
  // Out of the table first: what the objects' destructors ask of it finds it gone.
  std::unique_ptr<ItemNamespace> space = std::move(it->second);
  Items().erase(it);
  ReleaseNamed(owner, *space);
}

void ReleaseAllNamespaces() {
  for (auto& [owner, space] : Items()) ReleaseNamed(owner, *space);
}

}  // namespace kelo::webgl
