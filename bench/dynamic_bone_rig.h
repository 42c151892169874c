// The dynamic-bone benchmarks' rig: a body with 4 chains of 8 bones hanging 0.2 apart, their roots
// 0.5 apart, swayed sideways frame by frame; 5 sphere colliders on the body.
#pragma once

#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "animator/animation/node_trees.h"

namespace kelo::bench {

struct DynamicBoneRig {
  static constexpr int kChains = 4;
  static constexpr int kBonesPerChain = 8;
  static constexpr int kColliders = 5;
  static constexpr double kUpdate = 1.0 / 30;  // two steps at 60 Hz

  static std::string Bone(int chain, int i) { return "c" + std::to_string(chain) + "_" + std::to_string(i); }

  static std::string Skeleton() {
    std::string text = "{\"body\": {\"parentname\": \"\", \"localpos\": [0, 0, 0]}";
    for (int c = 0; c < kChains; ++c) {
      for (int i = 0; i < kBonesPerChain; ++i) {
        const std::string parent = i == 0 ? "body" : Bone(c, i - 1);
        const std::string pos = i == 0 ? std::to_string(0.5f * float(c)) + ", 1, 0" : "0, -0.2, 0";
        text += ",\"" + Bone(c, i) + "\": {\"parentname\": \"" + parent + "\", \"localpos\": [" + pos + "]}";
      }
    }
    return text + "}";
  }

  // The sideways offset of frame n.
  static float SwayAt(int frame) { return 0.3f * std::sin(0.1f * float(frame)); }

  // Each chain's root moved to its swayed place for frame n (on its local side).
  static void Sway(animator::NodeTrees& tree, int frame) {
    for (int c = 0; c < kChains; ++c) {
      if (auto root = tree.GetNode(Bone(c, 0)).lock()) root->SetLocalTranslate(glm::vec3(0.5f * float(c) + SwayAt(frame), 1, 0));
    }
  }
};

}  // namespace kelo::bench
