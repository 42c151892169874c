// A light bundle (template "light") bound to a scene: the lights and light animation its
// package carries. Only the bundle's identity is here; the light file comes with the lights.
#pragma once

#include "modules/avt_components/bundles/base_bundle.h"

namespace Controller {

class LightBundle : public BaseBundle {
 public:
  explicit LightBundle(DukValue& description) { InitBaseBundle(description); }
};

}  // namespace Controller
