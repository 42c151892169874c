/*
 * Keeps one table per kind of GL object with the names scripts made, the item each belongs to and
 * the bytes it holds, and keeps the items' charges in step. A caller asks NeedRoomForName, makes
 * the object in GL, then records it with NoteScriptName; SetStorage changes its bytes later. A
 * name leaves through the Forget functions, which leave the GL deletion to the caller, or through
 * Release, which deletes as well. Look-ups go through AllNames, which empties the tables once the
 * device has changed.
 */
#include "modules/webgl/script_gl_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "modules/webgl/made_for_items.h"
#include "modules/webgl/ngl_namespaces.h"

namespace kelo::webgl {
namespace {

struct Entry {
  GLOwner owner = nullptr;
  bool deletable = true;  // by gl.delete*
  NameForgotten forgotten = nullptr;
  // Bytes of storage by part (a texture's face and level; one part for the other kinds).
  std::vector<std::pair<uint32_t, uint64_t>> storage;

  uint64_t Bytes() const {
    uint64_t total = 0;
    for (const auto& part : storage) total += part.second;
    return total;
  }
};

using Table = std::unordered_map<uint32_t, Entry>;

// Kinds are kept apart because their GL numbers may coincide: buffer 3 and texture 3 can both
// exist.
struct Names {
  std::array<Table, size_t(ScriptGLKind::kCount)> kinds;
  uint32_t device_age = 0;
};

// Only used under the global mutex, like every script call.
Names& AllNames() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static Names& names = *new Names;
  if (names.device_age != DeviceAge()) {
    for (Table& table : names.kinds) table.clear();  // the old device took them with it
    names.device_age = DeviceAge();
  }
  return names;
}

Table& Of(ScriptGLKind kind) { return AllNames().kinds[size_t(kind)]; }

// The current item's entry for a name, or null.
Entry* OwnEntry(ScriptGLKind kind, uint32_t name) {
  // While the library works for no item, CurrentOwner() is null and the entries of its own realm
  // match.
  auto it = Of(kind).find(name);
  return it != Of(kind).end() && it->second.owner == CurrentOwner() ? &it->second : nullptr;
}

void DeleteFromGL(ScriptGLKind kind, GLuint name) {
  switch (kind) {
    case ScriptGLKind::kBuffer: glDeleteBuffers(1, &name); break;
    case ScriptGLKind::kFramebuffer: glDeleteFramebuffers(1, &name); break;
    case ScriptGLKind::kProgram: glDeleteProgram(name); break;
    case ScriptGLKind::kRenderbuffer: glDeleteRenderbuffers(1, &name); break;
    case ScriptGLKind::kShader: glDeleteShader(name); break;
    case ScriptGLKind::kTexture: glDeleteTextures(1, &name); break;
    case ScriptGLKind::kCount: break;
  }
}

// Deletes and forgets the names `gone` picks, giving their holdings back.
template <typename Gone>
void Release(Gone gone) {
  // When the GL deletion is skipped, the loop still gives the charges back and forgets the names.
  const bool del = !IS_SAFE_RELEASE && glad_glDeleteTextures != nullptr;
  for (size_t k = 0; k < size_t(ScriptGLKind::kCount); ++k) {
    Table& table = AllNames().kinds[k];
    for (auto it = table.begin(); it != table.end();) {
      if (!gone(it->second)) {
        ++it;
        continue;
      }
      if (del) DeleteFromGL(ScriptGLKind(k), it->first);
      Charge(it->second.owner, -1, -int64_t(it->second.Bytes()));
      if (it->second.forgotten) it->second.forgotten(it->first);
      it = table.erase(it);
    }
  }
}

}  // namespace

Reach ReachOf(ScriptGLKind kind, uint32_t name, GLOwner owner) {
  // For the library's realm a name counts as its own whether it is recorded or not.
  if (!owner) return Reach::kOwn;
  auto it = Of(kind).find(name);
  if (it == Of(kind).end()) {
    // The library's, made for items, or what another item's namespace holds.
    const Reach made = MadeForReach(kind, name, owner);
    return made == Reach::kLibrary && HeldByAnotherItem(kind, name, owner) ? Reach::kOther : made;
  }
  if (it->second.owner == owner) return Reach::kOwn;
  return it->second.owner ? Reach::kOther : Reach::kLibrary;  // the library realm's are the library's
}

void NeedRoomForName(const char* call) { NeedRoom(CurrentOwner(), call, 1, 0); }

void NoteScriptName(ScriptGLKind kind, uint32_t name, bool deletable, NameForgotten forgotten) {
  if (name == 0) return;
  Entry& entry = Of(kind)[name];
  // The old entry may be another item's, so its owner is repaid before the entry is overwritten. A
  // fresh entry has a null owner and no bytes, so no item is credited for it.
  Charge(entry.owner, -1, -int64_t(entry.Bytes()));  // a name GL gave out again after a deletion behind us
  entry = Entry{CurrentOwner(), deletable, forgotten, {}};
  Charge(entry.owner, 1, 0);
}

bool IsScriptName(ScriptGLKind kind, uint32_t name) { return name != 0 && Of(kind).count(name) != 0; }

bool ForgetDeletableScriptName(ScriptGLKind kind, uint32_t name) {
  const Entry* entry = OwnEntry(kind, name);
  if (!entry || !entry->deletable) return false;
  ForgetScriptName(kind, name);
  return true;
}

void ForgetScriptName(ScriptGLKind kind, uint32_t name) {
  auto it = Of(kind).find(name);
  if (it == Of(kind).end()) return;
  Charge(it->second.owner, -1, -int64_t(it->second.Bytes()));
  // Copied out because erase destroys the entry; it is called last, so a callback that asks
  // IsScriptName already gets false.
  const NameForgotten forgotten = it->second.forgotten;
  Of(kind).erase(it);
  if (forgotten) forgotten(name);
}

void SetStorage(ScriptGLKind kind, uint32_t name, const StoragePart* parts, size_t count, const char* call) {
  Entry* entry = OwnEntry(kind, name);
  if (!entry || !entry->owner) return;
  const auto part_of = [entry](uint32_t slot) {
    return std::find_if(entry->storage.begin(), entry->storage.end(), [slot](const auto& p) { return p.first == slot; });
  };
  // Both sums cover just the slots passed. A level going from 400 to 1600 bytes asks for room for
  // 1600 in place of 400, then charges 1200. Slots in one call must differ, as a repeated one is
  // summed twice while its last value stays.
  uint64_t before = 0, after = 0;
  for (size_t i = 0; i < count; ++i) {
    const auto part = part_of(parts[i].slot);
    if (part != entry->storage.end()) before += part->second;
    after += parts[i].bytes;
  }
  NeedRoom(entry->owner, call, 0, after, before);
  Charge(entry->owner, 0, int64_t(after) - int64_t(before));
  for (size_t i = 0; i < count; ++i) {
    // Looked up again on each turn, since emplace_back may move the parts and leave an earlier
    // iterator dangling. A known part set to 0 stays listed; a new part of 0 bytes is not added.
    auto part = part_of(parts[i].slot);
    if (part != entry->storage.end()) part->second = parts[i].bytes;
    else if (parts[i].bytes != 0) entry->storage.emplace_back(parts[i].slot, parts[i].bytes);
  }
}

uint64_t StorageOf(ScriptGLKind kind, uint32_t name, uint32_t slot) {
  auto it = Of(kind).find(name);
  if (it == Of(kind).end()) return 0;
  for (const auto& part : it->second.storage)
    if (part.first == slot) return part.second;
  return 0;
}

void ReleaseNamesOf(GLOwner owner) {
  // A null owner releases nothing here; ReleaseAllNames takes the library realm's names too.
  if (owner) Release([owner](const Entry& e) { return e.owner == owner; });
}

void ReleaseAllNames() {
  Release([](const Entry&) { return true; });
}

}  // namespace kelo::webgl
