// An avatar instance's pose update per frame (preprocess and the skeleton pipeline with its
// matrices) on a 75-bone skeleton, against the animator's UpdateAnimation alone in the same run;
// both count the heap allocations of a warm frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "binary_skeleton.h"  // MeasuredFrames
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace {

// Poses one avatar instance on a generated skeleton and measures a frame of it. PoseRig writes the
// skeleton as JSON text, merges it into the instance's animator and sets the face and eye state by
// hand, so no asset files or tracker are involved. PoseFrame then runs the instance's whole
// update, while AnimationFrame calls just the animator on an identical rig, which makes the
// difference between the two results the cost of the remaining steps.
constexpr int kBones = 75;

// The five bones the instance names, then a chain of the rest under the head.
std::string BoneMapText() {
  const char* named[] = {"Root_M", "Global_M", "Head_M", "Eye_L", "Eye_R"};
  const char* parents[] = {"None", "Root_M", "Global_M", "Head_M", "Head_M"};
  std::string text = "{";
  for (int i = 0; i < kBones; ++i) {
    const std::string name = i < 5 ? named[i] : "Bone" + std::to_string(i);
    // Bone5 hangs from Global_M, and each later bone from the one before it, so Bone74's parent is
    // Bone73. That makes a single chain of 70 bones, each 0.1 above its parent.
    const std::string parent = i < 5 ? parents[i] : (i == 5 ? "Global_M" : "Bone" + std::to_string(i - 1));
    text += (i ? ",\"" : "\"") + name + "\":{\"index\":" + std::to_string(i) + ",\"parentname\":\"" + parent +
            "\",\"localpos\":[0,0.1,0],\"localrot\":[0,0,0,1],\"localscale\":[1,1,1]}";
  }
  return text + "}";
}

struct PoseRig {
  PoseRig() {
    kelo::Log::Instance()->SetLogLevel(6);
    for (const char* key : {"Root_M", "Global_M", "Head_M", "Eye_L", "Eye_R"})
      scene->bone_group.bone_name_map[key] = key;
    const std::string text = BoneMapText();
    // The hash and the tree have to come from the same text, and the count has to match the bones
    // written into it.
    instance->state->animator->MergeBoneToSkeletonTree(Controller::BoneMap(text).hashCode, text, kBones);
    Controller::Instance::State& s = *instance->state;
    s.bone_original_positions["Head_M"] = glm::vec3(0, 0.3f, 0);
    s.bone_original_positions["Root_M"] = glm::vec3(0);
    s.face_tracked = 1;
    s.face_rotation = glm::vec4(0, 0.1f, 0, 0.995f);
    s.eye_rotation = glm::vec4(0, 0, 0, 1);
    s.enable_focus_eye_to_camera = true;
    s.head_scale_sensitivity = 1.0f;  // the matrices are rebuilt every frame
  }
  void PoseFrame() {
    // Advances by the same step that is passed as the delta, so the clock and the delta agree in
    // each frame.
    time += 1.0 / 30.0;
    instance->Preprocess(scene, nullptr, Controller::Constants::RENDER_MODE::Normal);
    instance->UpdateSkeletonTreeAndMVP(scene, time, 1.0 / 30.0, Controller::Constants::RENDER_MODE::Normal, I, I, I, I);
  }
  void AnimationFrame() {
    time += 1.0 / 30.0;
    Controller::Instance::State& s = *instance->state;
    // The reset comes before the animation, so the update works from the local origin pose and not
    // from the previous frame's result.
    s.animator->ResetSkeletonTreeToLocalOrigin();
    s.animator->UpdateAnimation(Controller::Constants::RENDER_MODE::Normal, time, 1.0 / 30.0, false, 0,
                                s.body_pose_data, 0, s.gesture_types, true, s.face_rotation);
  }

  std::shared_ptr<Controller::SceneParams> scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  // Built from scene, so it has to be declared after it.
  std::shared_ptr<Controller::Instance> instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  const glm::mat4 I{1.0f};
  double time = 0.0;
};

void BM_AvatarPoseUpdate_75Bones(benchmark::State& state) {
  PoseRig rig;
  kelo::bench::MeasuredFrames(state, [&] { rig.PoseFrame(); });
}
BENCHMARK(BM_AvatarPoseUpdate_75Bones);

void BM_AvatarPoseBaseline_UpdateAnimation_75Bones(benchmark::State& state) {
  PoseRig rig;
  kelo::bench::MeasuredFrames(state, [&] { rig.AnimationFrame(); });
}
BENCHMARK(BM_AvatarPoseBaseline_UpdateAnimation_75Bones);

}  // namespace
