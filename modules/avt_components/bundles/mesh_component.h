// An avatar mesh bundle (template types 0 to 9) as a component of the avatar controller: one per
// bound package, shared by every instance the package is bound to. This is the bundle's
// identity and what binding hands on to an instance (the package's animations, trigger
// animations and background layers); the package's mesh, materials and settings come with the
// mesh renderer. It is also one of the objects an item may own, so a mesh component prepared
// when the item is created can be handed to the first binding.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/raw_item.h"
#include "modules/avt_components/instance/component.h"

namespace Controller {

class AnimationComponent;
class BackgroundComponent;

class MeshComponent : public Component, public CRawItem::Asset::Object {
 public:
  // Takes the bundle name from the package's builtin_info.json and the resource name from its
  // globals.json ("unknow" without one). A file that is not JSON raises the JSON library's
  // parse error.
  explicit MeshComponent(CRawItem* item);
  ~MeshComponent() override;

  void ReleaseGLResources() override {}
  // Also keeps the description's "handle".
  void InitComponentID(DukValue& item) override;

  // The item handle of the package.
  int32_t m_handle = 0;
  // The package's own animations and those its triggers use, bound with it to an instance.
  std::vector<std::shared_ptr<AnimationComponent>> m_animations;
  std::vector<std::shared_ptr<AnimationComponent>> m_trigger_animations;
  // The package's background and foreground layers; the instance draws them while set.
  bool m_has_background = false;
  std::shared_ptr<BackgroundComponent> m_background;
  std::shared_ptr<BackgroundComponent> m_foreground;
};

}  // namespace Controller
