// The two results of the instance's head-texture composition as the mesh draws read them: in
// two-stage mode the plain stage's texture is the head's and the main one the beauty stage's; in
// one-stage mode the main one is the head's and there is no beauty texture.
#pragma once

#include <memory>

#include "modules/avt_components/instance/instance_state.h"

namespace Controller {

inline const std::shared_ptr<GLTexture>& ComposedHead(const Instance::State& state) {
  return state.composed_normal_texture ? state.composed_normal_texture : state.composed_main_texture;
}

inline const std::shared_ptr<GLTexture>* ComposedBeauty(const Instance::State& state) {
  return state.composed_normal_texture ? &state.composed_main_texture : nullptr;
}

}  // namespace Controller
