// A mesh package as one avatar instance draws it. Only what the scene's light bounds read of it
// is here yet: its mesh component's UUID, whether it is shown, its AR-mask bits and its bounding
// box. The mesh, textures, materials and drawing come with the mesh packages.
#pragma once

#include <cstdint>
#include <vector>

#include "modules/avt_components/instance/gl_releasable.h"

namespace Controller {

class Component;

class MeshComponentObject : public GLReleasable {
 public:
  void ReleaseGLResources() override {}

  // The mesh component's UUID; 0, logged, without one.
  int32_t GetUUID() const;

  Component* m_mesh_component = nullptr;  // the package it was built from; outlives the object
  bool m_visible = true;
  uint32_t m_ar_mask_mode = 0;
  // In the mesh's own space: minimum x, y, z, then maximum x, y, z.
  std::vector<float> m_bounding_box = std::vector<float>(6, 0.0f);
};

}  // namespace Controller
