// Small skeletons, pairs and keyframe tracks for the clip, pair and mixer tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animator/animation/pair.h"
#include "animator/animation_math/animation_clip.h"

namespace kelo::test {

// Bones "b0" ... "b<n-1>", each under the one before; bone i rests at translation (i, 10 i, 0),
// rotation identity and scale (1, 1, 1) except for a scale of (1, 1, 2) on the last bone.
std::shared_ptr<animator::NodeTrees> ChainTree(int bones);
// A bone pair over the tree naming the bones in the given order.
std::shared_ptr<animator::PairNodeTrees> BonePair(std::shared_ptr<animator::NodeTrees> tree,
                                                  std::vector<std::string> names);
std::vector<std::string> BoneNames(int bones);

// Translate, rotate and scale tracks over units [0, units - 1]: unit u at keyframe k translates
// by (k, u, 0), turns by 10 k degrees about z and scales by (1 + k, 1, 1).
std::vector<std::shared_ptr<animator::FramesDataBase>> BoneTracks(int frames, int units);
glm::quat TurnZ(float degrees);

// A float track of one unit whose keyframe k holds value(k).
std::shared_ptr<animator::FramesData<float>> FloatTrack(std::vector<float> keys, int start, int end);

// The unit's current frame as its value type.
template <typename T>
animator::Frame<T>& Current(animator::AnimationClip& clip, uint32_t index) {
  return *static_cast<animator::Frame<T>*>(clip.frameunits.at(index)->currentFrame.get());
}

}  // namespace kelo::test
