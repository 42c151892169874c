// An item's scene.json read into plain records, and the clip files of animation curves read
// into clips. Reading has no side effects; building entities from the records is the context's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/vec4.hpp>

#include "core/ecs/anim_curves_clip.h"
#include "core/ecs/anim_curves_manager.h"
#include "core/ecs/sprite_clip.h"

enum KELO_COMPONENT_TYPE : int32_t {
  KELO_COMPONENT_SCRIPT = 1,
  KELO_COMPONENT_TRANSFORM = 2,
  KELO_COMPONENT_SPRITE = 3,
  KELO_COMPONENT_COLLIDER_SHAPE_2D = 4,
  KELO_COMPONENT_ANIM_CURVES = 5,
};

// Component type names of scene.json; matched case-sensitively.
extern const std::unordered_map<std::string, KELO_COMPONENT_TYPE>& component_map;

namespace kelo {

struct SceneScript {
  std::string path;
  std::string scriptType;
  std::string properties;  // compact JSON, keys sorted; "null" when absent
};

struct SceneTransform {
  std::vector<float> localTrans;  // column by column; any length, only 16 is applied
};

struct SceneSprite {
  std::vector<SpriteFrame> frames;
  float fps = 0.0f;
  int32_t sortLayer = 0;
  int32_t orderLayer = 0;
};

struct SceneCollider {
  std::string shapeType;
  glm::vec4 v{0.0f};
};

struct SceneClipRef {
  std::string md5;
  std::string jsonPath;
  std::string binPath;
  KeyFrameBlendParam blend;
};

struct SceneAnimCurves {
  std::vector<SceneClipRef> clips;
};

using SceneComponent = std::variant<SceneScript, SceneTransform, SceneSprite, SceneCollider, SceneAnimCurves>;

struct SceneEntity {
  std::string name;
  std::vector<SceneComponent> components;  // components of unknown type are left out
};

struct SceneDescription {
  std::vector<SceneEntity> entities;
};

enum class SceneReadStatus { kOk, kNotAScene, kMalformed };

// Reads a whole scene.json. Every value read is type-checked and every number range-checked;
// on anything but kOk `out` is left empty and `error` says what was wrong.
SceneReadStatus ReadSceneDescription(const std::vector<unsigned char>& bytes, SceneDescription& out,
                                     std::string& error);

// A clip from its description and binary frame data; sections with a frame size other than 4,
// 8 or 12 bytes, no frames, or a range outside the data give no track. Null, with `error`
// set, for a malformed description.
std::shared_ptr<AnimCurvesClip> ReadAnimCurvesClip(const std::vector<unsigned char>& description,
                                                   const std::vector<unsigned char>& frames, std::string& error);

// A sprite clip's length: (1000 / fps) x frame count in single precision; infinite at 0 fps.
float SpriteLengthMs(float fps, size_t frameCount);

}  // namespace kelo
