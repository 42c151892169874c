// The base of the components the avatar controller builds from bound bundles: the bundle's
// identity (kind, UUID, template name and type, resource name) and the (scene, instance) pairs
// it is bound to. Fields are read and written directly by the controller and its components,
// on the host's calling thread under the context's global mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/avt_components/bundles/bundle_template_type.h"
#include "modules/avt_components/instance/gl_releasable.h"

class DukValue;

namespace Controller {

class Instance;
class SceneParams;

// Other code compares the numbers; 8 is never used.
enum class ComponentType : int32_t {
  Mesh = 0,
  Animation = 1,
  FaceDetail = 2,
  Camera = 3,
  Light = 4,
  Background = 5,
  Data = 6,
  Particle = 7,
  Unknown = 9,
};

class Component : public GLReleasable {
 public:
  // (scene handle, instance entity id)
  using Binding = std::pair<uint32_t, uint32_t>;

  ~Component() override;

  // Reads "UUID" (an integer, 0 when missing, undefined or null) and "name" (text) of the
  // bundle's script object, then InitComponentName. Mesh components add their "handle".
  virtual void InitComponentID(DukValue& item);
  // A name equal to m_name changes nothing; another one also sets m_name_enum and m_type.
  void InitComponentName(const std::string& name);

  bool IsNotRegistered() const { return m_binds.empty(); }
  bool IsRegistered(const Instance* instance, const std::shared_ptr<SceneParams>& scene) const;
  // Appends the pair, also when it is already there; false (logged) for a null instance or scene.
  bool Register(const Instance* instance, const std::shared_ptr<SceneParams>& scene);
  // Removes the first matching pair, keeping the others in order; false (logged) when none.
  bool UnRegister(const Instance* instance, const std::shared_ptr<SceneParams>& scene);

  ComponentType m_type = ComponentType::Unknown;
  int32_t m_uuid = 0;
  std::string m_name;
  BundleTemplateType m_name_enum = BundleTemplateType::Unknown;
  // The "name" of the bundle's globals.json, filled by the concrete components.
  std::string m_resource_name;
  // In binding order; a pair may occur more than once.
  std::vector<Binding> m_binds;
};

}  // namespace Controller
