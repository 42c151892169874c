// Each item's shader source registry is kept with its namespace, so it goes with the item; a
// technique expands from it only while it is that item's and the library works for that item.
#include <memory>

#include "core/gl/gl_technique.h"
#include "core/gl/shader_source_manager.h"
#include "modules/webgl/ngl_namespaces.h"

namespace kelo {
namespace {

// The slot holds the registry by a pointer of its own, so a registry is handed out shared.
struct KeptSources {
  std::shared_ptr<ShaderSourceManager> registry = std::make_shared<ShaderSourceManager>();
};

}  // namespace

std::shared_ptr<ShaderSourceManager> ItemShaderSources(const void* item) {
  if (!item) return nullptr;
  return webgl::KeptFor<KeptSources>(item).registry;
}

const ShaderSourceManager* ShaderSourcesOfTechnique(const GLTechniqueBase& technique) {
  const webgl::GLOwner owner = webgl::CurrentOwner();
  if (!owner || !webgl::HoldsTechnique(owner, technique)) return nullptr;
  return webgl::KeptFor<KeptSources>(owner).registry.get();
}

}  // namespace kelo
