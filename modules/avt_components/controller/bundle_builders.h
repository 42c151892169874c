// What the binding makes of the bundle kinds whose making from a bundle lives with other parts of
// the avatar system: animation bundles and the animations a mesh package brings, and (landing
// with their parts) camera bundles, background and nine-slice sprite layers and a mesh package's
// background layers. While a kind cannot be made its builder gives null with one log line, and
// the binding refuses such a bundle.
#pragma once

#include <memory>
#include <string>

#include <glm/vec3.hpp>

class CRawItem;

class DukValue;

namespace Controller {

class AnimationComponent;
class BackgroundComponent;
class CameraComponent;
class Component;
class SceneParams;
class SpriteComponent;

std::shared_ptr<Component> MakeAnimationComponent(DukValue& description);
// The component an animation component is, for binding it to an instance.
std::shared_ptr<Component> AnimationAsComponent(const std::shared_ptr<AnimationComponent>& animation);

std::shared_ptr<CameraComponent> MakeCameraComponent(DukValue& description);
// Hands a camera component to the scene's camera clip mixer, or takes it back.
void BindCameraToMixer(const std::shared_ptr<CameraComponent>& camera, const std::shared_ptr<SceneParams>& scene);
void UnbindCameraFromMixer(const std::shared_ptr<CameraComponent>& camera, const std::shared_ptr<SceneParams>& scene);

std::shared_ptr<SpriteComponent> MakeBackgroundComponent(DukValue& description, bool use_low_resolution_tex);
std::shared_ptr<SpriteComponent> MakeSprite9Component(DukValue& description, bool use_low_resolution_tex);

// An animation of a mesh package, read from its folder `folder` + "/"; binding it with
// `start_silent` starts its layer at weight 0.
std::shared_ptr<AnimationComponent> MakePackageAnimation(CRawItem* item, const std::string& folder, bool start_silent);
// A background (or foreground) layer of a mesh package drawn from its texture `texture`; with
// `change_color` the texture `mask` and the average colour recolour it.
std::shared_ptr<BackgroundComponent> MakePackageBackground(CRawItem* item, const std::string& texture, bool foreground,
                                                           bool change_color, const std::string& mask,
                                                           glm::vec3 average_color);

}  // namespace Controller
