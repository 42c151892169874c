/*
 * Builds the small bone trees, pairs and tracks that the clip tests share, with values simple
 * enough to work out by hand. BoneNames and ChainTree use the same names, so a pair made from both
 * finds all its bones.
 */
#include "clip_test_support.h"

#include <glm/gtc/constants.hpp>

namespace kelo::test {

std::vector<std::string> BoneNames(int bones) {
  std::vector<std::string> names;
  for (int i = 0; i < bones; ++i) names.push_back("b" + std::to_string(i));
  return names;
}

// Writes the tree as JSON text. Bone i sits at (i, 10i, 0) below bone i - 1, and the last bone has
// scale (1, 1, 2) so that scale mix-ups show.
std::shared_ptr<animator::NodeTrees> ChainTree(int bones) {
  std::string text = "{";
  for (int i = 0; i < bones; ++i) {
    text += (i ? "," : "") + std::string("\"b") + std::to_string(i) + "\": {\"parentname\": \"" +
            (i ? "b" + std::to_string(i - 1) : "") + "\", \"localpos\": [" + std::to_string(i) + ", " +
            std::to_string(10 * i) + ", 0], \"localrot\": [0, 0, 0, 1], \"localscale\": [1, 1, " + (i == bones - 1 ? "2" : "1") + "]}";
  }
  // The joined string is a temporary, so the pointer is valid only while the tree is being
  // constructed.
  return std::make_shared<animator::NodeTrees>((text + "}").c_str());
}

std::shared_ptr<animator::PairNodeTrees> BonePair(std::shared_ptr<animator::NodeTrees> tree,
                                                  std::vector<std::string> names) {
  auto pair = std::make_shared<animator::PairNodeTrees>(std::move(tree));
  // Fixes the element order: element i drives names[i]. Without names the pair has no elements.
  pair->MakeIndexNameMap(names);
  return pair;
}

glm::quat TurnZ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

std::vector<std::shared_ptr<animator::FramesDataBase>> BoneTracks(int frames, int units) {
  std::vector<glm::vec3> t, s;
  std::vector<glm::quat> r;
  for (int k = 0; k < frames; ++k) {
    for (int u = 0; u < units; ++u) {
      t.emplace_back(float(k), float(u), 0.0f);
      r.push_back(TurnZ(10.0f * float(k)));
      s.emplace_back(1.0f + float(k), 1.0f, 1.0f);
    }
  }
  // Translate, rotate, scale is the order that attaching requires, and the end index is inclusive.
  // At keyframe 2, element 1 holds (2, 1, 0), 20 degrees and scale (3, 1, 1).
  return {std::make_shared<animator::FramesData<glm::vec3>>(t, frames, 0, units - 1, "t", true),
          std::make_shared<animator::FramesData<glm::quat>>(r, frames, 0, units - 1, "r", true),
          std::make_shared<animator::FramesData<glm::vec3>>(s, frames, 0, units - 1, "s", true)};
}

std::shared_ptr<animator::FramesData<float>> FloatTrack(std::vector<float> keys, int start, int end) {
  // Six keys over 0 to 2 give two keyframes; an incomplete last one is not counted.
  const int frames = static_cast<int>(keys.size()) / (end - start + 1);
  return std::make_shared<animator::FramesData<float>>(keys, frames, start, end, "w", true);
}

}  // namespace kelo::test
