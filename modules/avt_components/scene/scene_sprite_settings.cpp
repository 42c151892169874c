// The scene's run-time settings of its background and nine-slice layers, reached by hosts and
// item scripts through the controller. They work through the layer interface every kind shares,
// so each kind decides in its UpdateParams and animation what a setting does.
#include "modules/avt_components/controller/vector_to_string.h"
#include "modules/avt_components/params/setter_checks.h"
#include "modules/avt_components/scene/scene_params.h"
#include "modules/avt_components/scene/sprite_component.h"
#include "utils/log.h"

namespace Controller {
namespace {

constexpr int32_t kUsageMask = 1;
constexpr int32_t kUsageScissorTarget = 2;

using Layers = std::map<int32_t, std::shared_ptr<SpriteComponent>>;

// Gives a borrowed pointer, owned by the map and good only while the entry stays. An unknown
// handle and an entry holding null both come back as null, so callers need a single test.
SpriteComponent* LayerOf(const Layers& layers, int32_t handle) {
  const auto it = layers.find(handle);
  return it == layers.end() ? nullptr : it->second.get();
}

// Parameters travel as floats, so switches become exactly 1 or 0. Negative values count as off: 5
// gives 1.0, while 0 and -1 give 0.0.
float Flag(int32_t value) { return value > 0 ? 1.0f : 0.0f; }

// The keys both kinds take, in the order they are written.
void SetPlacement(SpriteComponent& layer, float x_size, float y_size, float x_offset, float y_offset,
                  int32_t is_foreground) {
  // These calls only hand over values; the caller must still run UpdateParams once it has added
  // the keys of its own kind.
  layer.SetParam("size_x_tex_live", {x_size});
  layer.SetParam("size_y_tex_live", {y_size});
  layer.SetParam("offset_x_tex_live", {x_offset});
  layer.SetParam("offset_y_tex_live", {y_offset});
  layer.SetParam("is_foreground", {Flag(is_foreground)});
}

void LogPlacement(const char* operation, float x_size, float y_size, float x_offset, float y_offset,
                  int32_t is_foreground) {
  KLOGI(LOG_MODULE_AVT, "{}: x_size = {}, y_size = {}, x_offset = {}, y_offset = {}, is_foreground = {}", operation,
        x_size, y_size, x_offset, y_offset, is_foreground);
}

}  // namespace

bool SceneParams::SetBackgroundParams(int32_t layer, const std::string& param, const std::vector<float>& value) {
  SpriteComponent* sprite = LayerOf(sprite_components, layer);
  // The layer is looked up first, so the numbers are not even checked when it is absent. Refused
  // numbers return false before SetParam, leaving the layer's earlier value in place.
  if (!sprite || !UsableNumbers("SetBackgroundParams", value)) return false;
  KLOGI(LOG_MODULE_AVT, "{}: param = {}, value = {}", "SetBackgroundParams", param, VectorToString(value));
  sprite->SetParam(param, value);
  sprite->UpdateParams();
  return true;
}

bool SceneParams::SetBackgroundAllParams(int32_t layer, float x_size, float y_size, float x_offset, float y_offset,
                                         int32_t is_foreground, int32_t scale_to_screen_aspect) {
  SpriteComponent* sprite = LayerOf(sprite_components, layer);
  if (!sprite) return false;
  LogPlacement("SetBackgroundAllParams", x_size, y_size, x_offset, y_offset, is_foreground);
  SetPlacement(*sprite, x_size, y_size, x_offset, y_offset, is_foreground);
  // Written before the single UpdateParams below, so the layer takes placement and aspect switch
  // together, not in two steps.
  sprite->SetParam("scale_to_screen_aspect", {Flag(scale_to_screen_aspect)});
  sprite->UpdateParams();
  return true;
}

bool SceneParams::SetSprite9AllParams(int32_t layer, int32_t slice0, int32_t slice1, int32_t slice2, int32_t slice3,
                                      float x_size, float y_size, float x_offset, float y_offset,
                                      int32_t is_foreground) {
  SpriteComponent* sprite = LayerOf(sprite_components, layer);
  if (!sprite) return false;
  LogPlacement("SetSprite9AllParams", x_size, y_size, x_offset, y_offset, is_foreground);
  SetPlacement(*sprite, x_size, y_size, x_offset, y_offset, is_foreground);
  // The four slices go as one value in argument order, so slices 10, 20, 30, 40 arrive as {10.0,
  // 20.0, 30.0, 40.0}. A float holds whole numbers exactly up to 16777216, far above ordinary
  // pixel sizes.
  sprite->SetParam("src_slice", {static_cast<float>(slice0), static_cast<float>(slice1), static_cast<float>(slice2),
                                 static_cast<float>(slice3)});
  sprite->UpdateParams();
  return true;
}

bool SceneParams::SetSpriteUsage(int32_t layer, int32_t usage) {
  SpriteComponent* sprite = LayerOf(sprite_components, layer);
  if (!sprite) return false;
  KLOGI(LOG_MODULE_AVT, "{}: usage = {}", "SetSpriteUsage", usage);
  // The two roles are set by different means, and neither branch clears the other's setting. Any
  // other usage, such as 0 or 3, matches neither branch, yet UpdateParams still runs and the
  // result is true, so true means the layer was found, not that a role changed.
  if (usage == kUsageMask) sprite->SetParam("is_mask", {1.0f});
  if (usage == kUsageScissorTarget) sprite->SetScissorTarget(true);
  sprite->UpdateParams();
  return true;
}

bool SceneParams::UpdateBackgroundTexture(int32_t layer, const void* pixels, int32_t width, int32_t height) {
  SpriteComponent* sprite = LayerOf(sprite_components, layer);
  // The null test comes first and short-circuits, so a missing layer never reaches the upload.
  // False therefore covers both a missing layer and refused pixels, and the caller cannot tell
  // them apart. UpdateParams is not called on this path.
  return sprite && sprite->UpdateLiveTexFromPixels("UpdateBackgroundTexture", "background_live", pixels, width, height);
}

bool SceneParams::UpdateSprite9Texture(int32_t layer, const void* pixels, int32_t width, int32_t height) {
  SpriteComponent* sprite = LayerOf(sprite_components, layer);
  // Background and nine-slice layers share one map and nothing here tests the kind, so the caller
  // must pass the handle of a layer that suits the "sprite9_live" name.
  return sprite && sprite->UpdateLiveTexFromPixels("UpdateSprite9Texture", "sprite9_live", pixels, width, height);
}

bool SceneParams::ResetBackgroundAnimation(int32_t layer) {
  SpriteComponent* sprite = LayerOf(sprite_components, layer);
  if (!sprite) return false;
  KLOGI(LOG_MODULE_AVT, "{}: resource_name = {}, handle = {}", "ResetBackgroundAnimation", sprite->m_resource_name,
        sprite->m_uuid);
  // Acts on the animation directly, with no parameter written, so no UpdateParams follows. True
  // says only that the layer exists, even for a kind that has no animation to reset.
  sprite->ResetAnimation();
  return true;
}

bool SceneParams::EnableBackgroundAnimationLoop(int32_t layer, bool enable) {
  SpriteComponent* sprite = LayerOf(sprite_components, layer);
  if (!sprite) return false;
  KLOGI(LOG_MODULE_AVT, "{}: resource_name = {}, handle = {}, enable = {}", "EnableBackgroundAnimationLoop",
        sprite->m_resource_name, sprite->m_uuid, enable);
  sprite->EnableAnimationLoop(enable);
  return true;
}

}  // namespace Controller
