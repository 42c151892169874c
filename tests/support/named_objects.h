// What the namespaces of named objects hold (modules/webgl/ngl_namespaces.h), for the tests that
// look at what the library and each item keep by name.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/kelo_context.h"
#include "modules/webgl/ngl_namespaces.h"

namespace kelo::test {

struct NamedEntry {
  webgl::GLOwner owner;  // null: the library's
  webgl::NamedKind kind;
  std::string name;
};

// Every name of every namespace, the library's first.
inline std::vector<NamedEntry> EveryName() {
  std::vector<NamedEntry> names;
  webgl::ForEachName(
      [](void* data, webgl::GLOwner owner, webgl::NamedKind kind, const std::string& name) {
        static_cast<std::vector<NamedEntry>*>(data)->push_back({owner, kind, name});
      },
      &names);
  return names;
}

// The item a handle names, as the namespaces know it.
inline webgl::GLOwner OwnerOf(int handle) {
  return handle > 0 && size_t(handle) < g_context.m_items.size() ? g_context.m_items[size_t(handle)].get() : nullptr;
}

// Every technique of every namespace.
inline std::vector<std::shared_ptr<GLTechnique>> EveryTechnique() {
  std::vector<std::shared_ptr<GLTechnique>> techniques;
  for (const NamedEntry& e : EveryName())
    if (e.kind == webgl::NamedKind::kTechnique) techniques.push_back(webgl::FindTechnique(e.owner, e.name).value);
  return techniques;
}

// The technique the owner's own namespace holds under name, or null.
inline std::shared_ptr<GLTechnique> OwnTechnique(webgl::GLOwner owner, const std::string& name) {
  const auto found = webgl::FindTechnique(owner, name);
  return found.own ? found.value : nullptr;
}

}  // namespace kelo::test
