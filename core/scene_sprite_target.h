// How the context's sprite manager draws item-scene sprites: techniques from the context's
// technique map, and each frame's texture from the big-texture list of the entity's item.
#pragma once

#include <memory>

class KeloContext;

namespace kelo {
class SpriteDrawTarget;

std::shared_ptr<SpriteDrawTarget> MakeSceneSpriteTarget(KeloContext& context);
}  // namespace kelo
