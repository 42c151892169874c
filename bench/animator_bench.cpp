// The avatar animator's frame for 4 instances of 75 bones with 3 active layers each (a body clip,
// the tracked body's external layer and a recognised gesture's clip): the update, the skeleton
// passes and the copy into the bone memory, against the global pass and the bone-memory copy
// alone on the same skeletons.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "binary_skeleton.h"
#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"

namespace {

using Controller::AnimatorComponent;
using Controller::AnimData;
using Controller::AnimLayerClipState;
using Controller::FloatArray;
using T = Controller::ANIMATION_LAYER_TYPE;
using B = Controller::Constants::BlendingType;

// The bone count sizes the bone map, the clip arrays and the pose, so all three follow when it
// changes.
constexpr int kBones = 75;
constexpr int kFrames = 30;
constexpr int kInstances = 4;

// A binary tree of bones, in the bone-map form with rest transforms.
std::string BoneMapText() {
  std::string text = "{";
  for (int i = 0; i < kBones; ++i) {
    const int parent = kelo::bench::BinaryParent(i);
    // The explicit std::string is what lets + join the literals. Bone 0 gets no leading comma,
    // which keeps the text valid JSON, and a negative parent is written as None.
    text += (i ? "," : "") + std::string("\"bone_") + std::to_string(i) + "\":{\"index\":" + std::to_string(i) +
            ",\"parentname\":\"" + (parent < 0 ? std::string("None") : "bone_" + std::to_string(parent)) +
            "\",\"localpos\":[0.1,0.2,0],\"localrot\":[0,0,0,1],\"localscale\":[1,1,1]}";
  }
  return text + "}";
}

// The callback gets the flat index into the array and has to work out frame, bone and component
// from it. It is a plain function pointer, so the lambdas passed in cannot capture anything.
std::shared_ptr<FloatArray> Floats(size_t count, float (*value)(size_t)) {
  auto array = std::make_shared<FloatArray>(count);
  for (size_t i = 0; i < count; ++i) (*array)[i] = value(i);
  return array;
}

// Every bone swaying a little about z, frame by frame.
AnimData Clip(const std::string& bones) {
  AnimData data;
  data.frame_num = kFrames;
  data.cluster_num = kBones;
  data.fps = 30;
  data.isLoop = 1;
  data.bone_map_text = bones;
  const size_t units = size_t(kFrames) * kBones;
  // Repeats the rest position (0.1, 0.2, 0) from the bone map in each frame, so only the rotation
  // moves the bones.
  data.anim_translate = Floats(units * 3, [](size_t i) { return i % 3 == 1 ? 0.2f : 0.1f * float(i % 3 == 0); });
  // Values run by component, then bone, then frame, so i / 4 / kBones is the frame. For i = 303
  // that is 75 / 75 = 1, and 303 % 4 = 3 picks w, cos(0.02). As a is half the turn, a bone turns
  // 0.04 rad per frame and the quaternion keeps unit length.
  data.anim_rotate = Floats(units * 4, [](size_t i) {
    const float a = 0.02f * float(i / 4 / kBones);
    return i % 4 == 2 ? std::sin(a) : i % 4 == 3 ? std::cos(a) : 0.0f;
  });
  data.anim_scale = Floats(units * 3, [](size_t) { return 1.0f; });
  return data;
}

struct Avatar {
  // The hash comes from the same text that is merged, and it then ties the clips, the external
  // layer and the bone memory to this skeleton.
  explicit Avatar(const std::string& bones) {
    const uint64_t hash = Controller::BoneMap(bones).hashCode;
    animator.MergeBoneToSkeletonTree(hash, bones, kBones);
    const AnimData clip = Clip(bones);
    const AnimLayerClipState body(T::Normal, {}, 1.0f, B::Override, 0, true, 0, "param_1", "state_1", false, 0.0f);
    const AnimLayerClipState gesture(T::GestureLeft, {}, 0.0f, B::Override, 0, false, 1, "GestureLeft_param_2",
                                     "GestureLeft_state_2", false, 0.0f);
    ready = animator.AddAnimation(1, {body}, clip, bones, hash);
    // &= keeps an earlier failure but still makes the call, so ready ends up true only when both
    // clips and the external layer were accepted.
    ready &= animator.AddAnimation(2, {gesture}, clip, bones, hash);
    ready &= animator.AddAnimationLayer(T::HumanProcessor, 0, bones, hash, {}, 0.0f, B::Override, true) != nullptr;
    // An identity 4x4 matrix for each bone: steps of 5 land on the diagonal, so bone 1 sets
    // elements 16, 21, 26 and 31 of the 1200. The member initialiser has already sized pose by the
    // time this body runs.
    for (int b = 0; b < kBones; ++b)
      for (int d = 0; d < 4; ++d) pose[size_t(b * 16 + d * 5)] = 1.0f;
    memory = animator.GetBoneMemory(hash)->memoryUid;
  }

  void Frame() {
    time += 0.033;
    animator.ResetSkeletonTreeToLocalOrigin();
    // The 0.033 passed here has to match the step just added to time.
    animator.UpdateAnimation(Controller::Constants::RENDER_MODE::Normal, time, 0.033, true, 1, pose, 0, gestures, true,
                             glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    animator.SkeletonTreeLocalToGlobal();
    animator.SkeletonTreeGlobalToDelta();
    animator.CopyToBoneMemory();
  }
  // Does not reset or animate anything, so it works on the pose the last Frame() left in the
  // skeleton.
  void Baseline() {
    BoneLocalToGlobal(animator.m_bone_uid);
    CopyBoneToMemoryDeltaMat12(animator.m_bone_uid, memory);
  }

  AnimatorComponent animator;
  std::vector<float> pose = std::vector<float>(size_t(kBones) * 16, 0.0f);
  const std::vector<int32_t> gestures{1, 0};
  unsigned int memory = 0;
  double time = 1.0;
  bool ready = false;
};

enum Work { kAnimatorFrame, kGlobalPassAndCopy };

void BM_AvatarAnimatorFrame(benchmark::State& state) {
  const auto work = static_cast<Work>(state.range(0));
  const std::string bones = BoneMapText();
  std::vector<std::unique_ptr<Avatar>> avatars;
  for (int i = 0; i < kInstances; ++i) {
    avatars.push_back(std::make_unique<Avatar>(bones));
    // SkipWithError does not leave the function by itself, hence the return.
    if (!avatars.back()->ready) return state.SkipWithError("an animation was not added");
  }
  // Runs Frame() for the baseline as well, so both kinds of work start from the same posed
  // skeletons; 20 steps take time from 1.0 to 1.66.
  for (int i = 0; i < 20; ++i)  // past the first fades
    for (auto& a : avatars) a->Frame();
  kelo::bench::MeasuredFrames(state, [&] {
    for (auto& a : avatars) work == kAnimatorFrame ? a->Frame() : a->Baseline();
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_AvatarAnimatorFrame)->ArgName("work")->Arg(kAnimatorFrame)->Arg(kGlobalPassAndCopy);

}  // namespace
