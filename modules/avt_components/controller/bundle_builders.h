// What the binding makes of the bundle kinds whose making from a bundle lives with other parts of
// the avatar system: animation bundles, and (landing with their parts) camera bundles and
// background and nine-slice sprite layers. While a kind cannot be made its builder gives null
// with one log line, and the binding refuses such a bundle.
#pragma once

#include <memory>

class DukValue;

namespace Controller {

class AnimationComponent;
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

}  // namespace Controller
