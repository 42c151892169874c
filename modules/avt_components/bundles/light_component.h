// One light bundle added to a scene's light system, known by the bundle's handle. Only that
// identity is here; the lights it makes, their parameters and animation come with the lights.
#pragma once

#include <cstdint>
#include <memory>

#include "modules/avt_components/bundles/light_bundle.h"

namespace Controller {

class LightComponent {
 public:
  explicit LightComponent(std::shared_ptr<LightBundle> bundle)
      : m_bundle_handle(bundle ? bundle->handle : 0), m_bundle(std::move(bundle)) {}

  int32_t m_bundle_handle = 0;
  std::shared_ptr<LightBundle> m_bundle;
};

}  // namespace Controller
