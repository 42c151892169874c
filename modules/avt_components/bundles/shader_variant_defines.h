// The shader features one draw of a mesh object needs in one render queue. Each feature is written
// twice: as a define line appended to the variant text (which names the program), and as a switch
// in the material, which turns the feature on when a program for that text is built. Switches that
// depend on the current draw are cleared before each decision, so a feature never outlives its
// cause; the render targets the features sample are bound on the way.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "modules/avt_components/instance/instance.h"

class Material;

namespace Controller {

class MeshComponentObject;
class SceneLights;
class SceneParams;

// What the per-queue render has decided about the draw before its features are chosen.
struct VariantDraw {
  int32_t queue = 0;  // the queue after the reflection queues were folded onto their plain ones
  bool reflection_pass = false;
  int32_t render_mode = 0;  // 0 normal, 1 AR
  const nlohmann::json* settings = nullptr;  // the draw call's member of the material settings
  int32_t head_kind = -1;  // the draw call's kind within a head, 0 the face
};

// Appends the draw's define lines to `defines` and writes the switches, textures and vectors into
// `material`. False when the draw call is not drawn in this queue (the head's face in the
// transparent queue before a beauty composition exists). A settings member of the wrong JSON type
// raises the JSON library's error, for the render to catch.
bool AppendVariantDefines(const MeshComponentObject& object, const Instance::State& state, const SceneParams& scene,
                          const SceneLights& lights, const VariantDraw& draw, Material& material,
                          std::string& defines);

}  // namespace Controller
