// A face-detail bundle (template "face_detail") as a component of the avatar controller: a layer
// the instance paints into its head texture. Only the bundle's identity is here; its images,
// numbers and painting come with the face-detail layers.
#pragma once

#include <cstdint>

#include "modules/avt_components/instance/component.h"

namespace Controller {

class FaceDetailComponent : public Component {
 public:
  // The identity from the description ("UUID", "name", "handle") and the resource name from the
  // package's globals.json (empty without one); use_small picks the low-resolution images.
  FaceDetailComponent(DukValue& description, bool use_small);

  void ReleaseGLResources() override {}

  // The item handle of the package.
  int32_t m_handle = 0;
  bool m_use_small = false;
};

}  // namespace Controller
