// The 64-joint skeleton of the animation benchmarks: a binary tree of joints, keyframe tracks of
// translation, rotation and scale for it, and the baseline every animation benchmark is held
// against: a plain copy of 64 local transforms into the tree's bones through pointers held
// beforehand.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animator/animation/node_trees.h"
#include "animator/animation_math/frames_data.h"

namespace kelo::bench {

inline constexpr int kJoints = 64;
inline constexpr int kKeys = 60;

inline std::string JointName(int i) { return "joint_" + std::to_string(i); }

inline std::vector<std::string> JointNames() {
  std::vector<std::string> names;
  for (int j = 0; j < kJoints; ++j) names.push_back(JointName(j));
  return names;
}

inline std::string Skeleton() {
  std::string text = "{";
  for (int i = 0; i < kJoints; ++i)
    text += (i ? "," : "") + std::string("\"") + JointName(i) + "\": {\"parentname\": \"" +
            (i ? JointName((i - 1) / 2) : "") + "\", \"localpos\": [0, 0.1, 0], \"localrot\": [0, 0, 0, 1], \"localscale\": [1, 1, 1]}";
  return text + "}";
}

// kKeys keyframes of every joint, differing by phase.
inline std::vector<std::shared_ptr<animator::FramesDataBase>> Tracks(float phase) {
  std::vector<glm::vec3> t, s;
  std::vector<glm::quat> r;
  for (int k = 0; k < kKeys; ++k) {
    for (int j = 0; j < kJoints; ++j) {
      const float a = phase + 0.1f * float(k) + 0.01f * float(j);
      t.emplace_back(std::sin(a), 0.1f, std::cos(a));
      r.push_back(glm::angleAxis(a, glm::normalize(glm::vec3(1, 2, 3))));
      s.emplace_back(1.0f + 0.1f * std::sin(a));
    }
  }
  return {std::make_shared<animator::FramesData<glm::vec3>>(t, kKeys, 0, kJoints - 1, "t", true),
          std::make_shared<animator::FramesData<glm::quat>>(r, kKeys, 0, kJoints - 1, "r", true),
          std::make_shared<animator::FramesData<glm::vec3>>(s, kKeys, 0, kJoints - 1, "s", true)};
}

// The baseline: local transforms written straight into the bones.
struct PlainCopy {
  explicit PlainCopy(animator::NodeTrees& tree) {
    for (int j = 0; j < kJoints; ++j) {
      bones.push_back(tree.GetNode(JointName(j)).lock().get());
      t.emplace_back(0.1f * float(j), 0.2f, 0.3f);
      r.push_back(glm::angleAxis(0.01f * float(j), glm::vec3(0, 0, 1)));
      s.emplace_back(1.0f);
    }
  }
  void Run() {
    for (int j = 0; j < kJoints; ++j) {
      animator::Node* bone = bones[size_t(j)];
      bone->localTranslate = t[size_t(j)];
      bone->localRotate = r[size_t(j)];
      bone->localScale = s[size_t(j)];
      bone->localSync = animator::kSyncCopy;
    }
  }
  std::vector<animator::Node*> bones;
  std::vector<glm::vec3> t, s;
  std::vector<glm::quat> r;
};

}  // namespace kelo::bench
