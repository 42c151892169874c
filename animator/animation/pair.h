// A pair binds one animation target (a bone tree, a blendshape weight vector, a camera) to the
// tracks clips hold for it. Its track indices come from the identifier source when it is made;
// clips key the pair's units and packs by them, layers their masks. The three operations read
// the current frames of the clip's packs for the pair and write them into the target: CopyFrom
// overrides, Lerp blends toward the clip by a weight, Additive lays the clip on top.
// A pair made over no target is logged and then does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/animation/blend_shape.h"
#include "animator/animation/bone_binding.h"
#include "animator/animation/camera.h"
#include "animator/animation/node_trees.h"
#include "animator/base/base.h"
#include "animator/base/mask.h"

namespace animator {

class AnimationClip;

class Pair : public Base {
 public:
  // {"Base", "type"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  virtual void CopyFrom(AnimationClip const* clip, MaskMap const& masks, int maskValue) = 0;
  // Nothing below a weight of 0.0001; CopyFrom above 0.9999.
  virtual void Lerp(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) = 0;
  // Nothing below a weight of 0.0001.
  virtual void Additive(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) = 0;

  PairType type = PairType::Unknown;

 protected:
  explicit Pair(PairType pairType) : type(pairType) {}
};

class PairNodeTrees : public Pair {
 public:
  explicit PairNodeTrees(std::shared_ptr<NodeTrees> tree);

  // {"Pair", "index_translate", "index_rotate", "index_scale", "index_name_map"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  void CopyFrom(AnimationClip const* clip, MaskMap const& masks, int maskValue) override;
  void Lerp(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) override;
  // Per bone, the change compose(t w, slerp(identity, r, w), s w + 1 - w) is put in front of
  // the bone's local matrix (it acts in the parent's space). Where the product is itself a
  // translation, rotation and scale (see prepend_change) the bone keeps that form.
  void Additive(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) override;

  // The names from bone-map text, only while the pair has none. Names are set only through these.
  void MakeIndexNameMap(char const* boneMapJson);
  void MakeIndexNameMap(std::vector<std::string> const& names);
  // The tree's bones at the positions of index_name_map (null where the tree lacks the name),
  // found again only after the names or the tree changed; empty without a tree.
  std::span<Node* const> Bones();
  // False for a pair without names; otherwise whether the map places every bone as the pair does.
  bool CheckIndexNameMap(char const* boneMapJson);
  // Position i of each list receives the rest local transform of the bone named at position i.
  void GetLocalOrigin(std::vector<glm::vec3>& translations, std::vector<glm::quat>& rotations,
                      std::vector<glm::vec3>& scales);

  uint32_t GetTranslateIndex() const { return index_translate; }
  uint32_t GetRotateIndex() const { return index_rotate; }
  uint32_t GetScaleIndex() const { return index_scale; }

  std::shared_ptr<NodeTrees> nodeTrees;
  uint32_t index_translate;
  uint32_t index_rotate;
  uint32_t index_scale;
  // Position i names the bone at element i of the pair's tracks.
  std::vector<std::string> index_name_map;

 private:
  BoneBinding bones_;
  // Reused by Additive, so a warm frame allocates nothing.
  std::vector<glm::quat> identities_;
  std::vector<glm::quat> turns_;
};

class PairBlendShape : public Pair {
 public:
  explicit PairBlendShape(std::shared_ptr<BlendShape> target);

  // {"Pair", "index_blendshape"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // The target takes the clip's weight count.
  void CopyFrom(AnimationClip const* clip, MaskMap const& masks, int maskValue) override;
  void Lerp(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) override;
  void Additive(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) override;

  // Rest weights (0) into the first min(count, size) entries.
  void GetLocalOrigin(std::vector<float>& weights);
  // The target's weight count; 0 without a target.
  int WeightCount() const { return blendShape ? blendShape->bsCount : 0; }

  uint32_t GetBlendShapeIndex() const { return index_blendshape; }

  std::shared_ptr<BlendShape> blendShape;
  uint32_t index_blendshape;
};

class PairCamera : public Pair {
 public:
  explicit PairCamera(std::shared_ptr<Camera> target);

  // {"Pair", "index_camera_position", "index_lookat_position", "index_camera_up",
  // "index_camera_fov_orthsize"}
  rapidjson::Value PrintSelf(rapidjson::Document& document, DetailLevel level) override;
  nlohmann::json PrintSelf(DetailLevel level) override;

  // Each track by its own mask: applied when it has none, an empty one, or a first flag equal to
  // the mask value.
  void CopyFrom(AnimationClip const* clip, MaskMap const& masks, int maskValue) override;
  void Lerp(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) override;
  void Additive(AnimationClip const* clip, float weight, MaskMap const& masks, int maskValue) override;

  // The rest values into the first element of each list that has one.
  void GetLocalOrigin(std::vector<glm::vec3>& positions, std::vector<glm::vec3>& lookats, std::vector<glm::vec3>& ups,
                      std::vector<float>& fovOrthsizes);

  uint32_t GetCameraPositionIndex() const { return index_camera_position; }
  uint32_t GetlLookatPositionIndex() const { return index_lookat_position; }
  uint32_t GetCameraUpIndex() const { return index_camera_up; }
  uint32_t GetCameraFovOrthsizeIndex() const { return index_camera_fov_orthsize; }

  std::shared_ptr<Camera> camera;
  uint32_t index_camera_position;
  uint32_t index_lookat_position;
  uint32_t index_camera_up;
  uint32_t index_camera_fov_orthsize;
};

}  // namespace animator
