// The context's named objects (render targets, techniques, vertex and index buffers) in one table
// keyed by owner and name. The library's namespace is the context's own tables, which its passes
// read; each item has a namespace of its own, made on first use, charged to it and gone with it.
// What an item makes by name (ngl's CheckAndCreate functions, a technique the library builds from
// its texts) is in its namespace; what it asks for is found there first and then in the library's,
// read-only: it may bind, sample, read and draw with a library object, never change one. The owner
// is always the item the library works for (CurrentOwner()), never anything a script says.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/gl/gl_technique_by_text.h"
#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/script_gl_names.h"

class GLRenderTarget;

namespace kelo::webgl {

enum class NamedKind : uint8_t { kTarget, kTechnique, kVertexBuffer, kIndexBuffer, kCount };

using BufferTable = std::unordered_map<std::string, uint32_t>;
using TargetTable = std::unordered_map<std::string, std::shared_ptr<GLRenderTarget>>;

// One owner's tables.
struct Namespace {
  TechniqueTable& techniques;
  TargetTable& targets;
  BufferTable& vbos;
  BufferTable& ebos;
  BufferTable& Buffers(NamedKind kind) const { return kind == NamedKind::kIndexBuffer ? ebos : vbos; }
};

// The owner's namespace: the context's tables for the library (null), else the item's own.
Namespace NamespaceOf(GLOwner owner);
// The namespace of the item the library works for now.
inline Namespace CallerNamespace() { return NamespaceOf(CurrentOwner()); }
// The calling item's technique of a kind for these texts, made empty for the pass to give them:
// an item never draws with another item's shaders, nor they with its.
inline GLTechnique& CallerTechniqueOfTexts(std::string_view kind, std::initializer_list<std::string_view> texts) {
  return *TechniqueOfTexts(CallerNamespace().techniques, kind, texts, [] { return std::make_shared<GLTechnique>(); });
}

// What a name gives its owner: from its own namespace (own), or the library's (read-only); null
// (or 0) when neither has it.
template <class T>
struct Found {
  T value{};
  bool own = false;
};
Found<std::shared_ptr<GLTechnique>> FindTechnique(GLOwner owner, const std::string& name);
Found<std::shared_ptr<GLRenderTarget>> FindTarget(GLOwner owner, const std::string& name);
Found<uint32_t> FindBuffer(GLOwner owner, NamedKind kind, const std::string& name);

// Whether the owner's namespace holds the object: what the owner may change. The library's realm
// (null) holds everything.
bool HoldsTechnique(GLOwner owner, const GLTechniqueBase& technique);
bool HoldsTarget(GLOwner owner, const GLRenderTarget& target);
// Whether a GL buffer is one the owner's namespace holds (its own to bind and write).
bool HoldsBuffer(GLOwner owner, uint32_t buffer);
// Whether another item's namespace than the owner's holds the GL name: a buffer, or a render
// target's framebuffer or texture. What an item holds by name is no name for another item.
bool HeldByAnotherItem(ScriptGLKind kind, uint32_t name, GLOwner owner);
// The name the owner's namespace holds the technique under, or null.
const std::string* NameOfTechnique(GLOwner owner, const GLTechniqueBase& technique);

// An entry of an item's namespace holds `bytes` from now on, in place of what it held (one GL
// object from its first charge): a script error naming `call` past the owner's limits, nothing
// changed then. Nothing for the library's realm.
void ChargeNamed(GLOwner owner, NamedKind kind, const std::string& name, uint64_t bytes, const char* call);
// The entry was not made after all: what was charged for it is given back.
void UnchargeNamed(GLOwner owner, NamedKind kind, const std::string& name);
// What the entry is charged now.
uint64_t NamedBytes(GLOwner owner, NamedKind kind, const std::string& name);

// Every name of every namespace, the library's first (owner null).
using NameVisit = void (*)(void* data, GLOwner owner, NamedKind kind, const std::string& name);
void ForEachName(NameVisit visit, void* data);

// What a pass of the library keeps for an item between calls (no GL objects: those are the
// namespace's targets, techniques and buffers), made on first use and gone with the item. One T
// for each item; the library keeps its own for its realm.
std::shared_ptr<void>& KeptSlot(GLOwner owner, const void* tag);
template <class T>
T& KeptFor(GLOwner owner) {
  static const char tag = 0;
  std::shared_ptr<void>& slot = KeptSlot(owner, &tag);
  if (!slot) slot = std::make_shared<T>();
  return *static_cast<T*>(slot.get());
}

// The item goes: its namespace with it (its buffers deleted, its targets' and techniques' GL
// objects freed), and what passes kept for it. On a GL release every item's named objects go at
// once, and what passes kept stays with its item.
void ReleaseNamespaceOf(GLOwner owner);
void ReleaseAllNamespaces();

}  // namespace kelo::webgl
