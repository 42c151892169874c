// Face-shape editing of an instance: facepup mode, named facepup weights with their left/right
// mirror and the four preset groups, and named deformation values. The facepup weight of name
// index k is extExpression[N + k - 47], N being the instance's general facial count; an index
// outside the list is never written.
#pragma once

#include <memory>
#include <string>

#include <glm/vec4.hpp>

namespace Controller {

class Instance;
class SceneParams;

// Entering puts the head's original facepup values after the general facial slots, quitting
// zeroes them; both keep the list at N + the head's count and only switch the mode when the
// head has no values. False without an instance.
bool EnterFacepupMode_Impl(std::shared_ptr<Instance> instance);
bool QuitFacepupMode_Impl(std::shared_ptr<Instance> instance);
// One weight by name (mirrored to its "_L"/"_R" twin), or a "preset_" group switch. False when
// facepup mode is off, without a head, or for a name the table lacks.
bool SetInstanceFacepup_Impl(std::shared_ptr<SceneParams> scene, std::shared_ptr<Instance> instance, std::string name,
                             float value);
// False when the instance's deformation configuration has no such name.
bool SetInstanceDeformation_Impl(std::shared_ptr<Instance> instance, const std::string& name, float value);
// Degrees about x, then y, then z (fixed axes) as a unit quaternion x, y, z, w.
glm::vec4 DeformationRotationFromEuler(float x, float y, float z);

}  // namespace Controller
