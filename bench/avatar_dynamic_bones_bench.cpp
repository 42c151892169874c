// Avatar dynamic bones per frame: 4 instances' animators, each with one mesh package's setup of 4
// chains of 8 bones swayed sideways, stepped through the animator (pose, globals, dynamic bones)
// against the same skeletons' BoneLocalToGlobal alone, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "binary_skeleton.h"  // MeasuredFrames
#include "core/api/kelo_animator_api.h"
#include "dynamic_bone_rig.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "utils/log.h"

namespace {

using kelo::bench::DynamicBoneRig;
// Both benchmarks build an Avatars, which turns the DynamicBoneRig layout into a bone map text and
// a dynamic bone text and loads them into each animator. Order matters within a full frame: Pose
// resets the tree and moves the chain roots, SkeletonTreeLocalToGlobal carries that into the
// globals, and UpdateDynamicBone runs last. The baseline runs only the local-to-global step on
// trees built the same way.
constexpr int kInstances = 4;

// The rig's skeleton as a mesh package's bone map (with indices).
std::string BoneMapText() {
  std::string text = R"({"body":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],)"
                     R"("localscale":[1,1,1]})";
  // Body holds index 0 and the chains follow one after another, parents before children. With 8
  // bones per chain, bone 2 of chain 1 gets 1 + 8 + 2 = 11.
  int index = 1;
  for (int c = 0; c < DynamicBoneRig::kChains; ++c) {
    for (int i = 0; i < DynamicBoneRig::kBonesPerChain; ++i) {
      const std::string parent = i == 0 ? "body" : DynamicBoneRig::Bone(c, i - 1);
      // Chain roots stand 0.5 apart at height 1, and each further bone hangs 0.2 below its parent,
      // so the eighth rests at 1 - 1.4 = -0.4.
      const std::string pos = i == 0 ? std::to_string(0.5f * float(c)) + ",1,0" : "0,-0.2,0";
      text += ",\"" + DynamicBoneRig::Bone(c, i) + "\":{\"index\":" + std::to_string(index++) + ",\"parentname\":\"" +
              parent + "\",\"localpos\":[" + pos + "],\"localrot\":[0,0,0,1],\"localscale\":[1,1,1]}";
    }
  }
  return text + "}";
}

std::string DynamicBoneText() {
  std::string text = R"({"dynamicBone":[)";
  for (int c = 0; c < DynamicBoneRig::kChains; ++c) {
    if (c) text += ",";
    // Only the root of each chain is named, and the name must match the one BoneMapText wrote.
    text += R"({"root_bonename":")" + DynamicBoneRig::Bone(c, 0) +
            R"(","EndLength":0,"EndLength_Parameter":false,"EndOffset":[0,0,0],"Gravity":[0,-9.8,0],"Force":[0,0,0]})";
  }
  return text + "]}";
}

struct Avatars {
  Avatars() {
    kelo::Log::Instance()->SetLogLevel(6);
    const std::string boneMap = BoneMapText();
    const uint64_t hash = Controller::BoneMap(boneMap).hashCode;
    for (int i = 0; i < kInstances; ++i) {
      auto& animator = animators.emplace_back(std::make_unique<Controller::AnimatorComponent>());
      animator->MergeBoneToSkeletonTree(hash, boneMap, 75);
      // Instance ids run from 1 to 4, so each animator has its own.
      animator->AddDynamicBone(uint32_t(i + 1), 1, {{"dynamicBone", DynamicBoneText()}}, glm::mat4(1.0f));
    }
    // Root names are kept so that Pose does not build strings inside the measured frame.
    for (int c = 0; c < DynamicBoneRig::kChains; ++c) roots.push_back(DynamicBoneRig::Bone(c, 0));
  }
  // The frame's pose: every chain root moved sideways.
  void Pose(Controller::AnimatorComponent& animator) {
    const float sway = DynamicBoneRig::SwayAt(frame);
    animator.ResetSkeletonTreeToLocalOrigin();
    for (int c = 0; c < DynamicBoneRig::kChains; ++c) {
      // The translation is given in full, so the rest offset from BoneMapText is repeated here and
      // the two must agree: chain 2 with a sway of 0.1 goes to x 1.1.
      const float at[3] = {0.5f * float(c) + sway, 1.0f, 0.0f};
      animator.SetBoneLocalTranslationToSkeletonTree(roots[size_t(c)], at);
    }
  }

  std::vector<std::unique_ptr<Controller::AnimatorComponent>> animators;
  std::vector<std::string> roots;
  const glm::mat4 root{1.0f};
  int frame = 0;
};

void BM_AvatarDynamicBones_4x4x8(benchmark::State& state) {
  Avatars avatars;
  kelo::bench::MeasuredFrames(state, [&] {
    // Advanced once per frame, outside the animator loop, so all four instances get the same sway.
    ++avatars.frame;
    for (auto& animator : avatars.animators) {
      avatars.Pose(*animator);
      animator->SkeletonTreeLocalToGlobal();
      animator->UpdateDynamicBone(DynamicBoneRig::kUpdate, avatars.root);
    }
  });
}
BENCHMARK(BM_AvatarDynamicBones_4x4x8);

// The same four trees, local to global alone.
void BM_AvatarDynamicBonesBaseline_LocalToGlobal_4x33(benchmark::State& state) {
  Avatars avatars;
  kelo::bench::MeasuredFrames(state, [&] {
    // No pose is applied here; each tree has 33 bones, the body plus 4 chains of 8.
    for (auto& animator : avatars.animators) BoneLocalToGlobal(animator->m_bone_uid);
  });
}
BENCHMARK(BM_AvatarDynamicBonesBaseline_LocalToGlobal_4x33);

}  // namespace
