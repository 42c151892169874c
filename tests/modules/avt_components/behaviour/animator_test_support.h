// Skeletons and clips for the animator component's tests, built through the animation library's
// C API as the component's later users will build them.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "animator/api/animator_registries.h"
#include "animator/state_machine/animator_controller.h"
#include "animator/state_machine/state.h"
#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "tests/core/scene_package.h"

namespace Controller::test {

// Root -> Spine -> Head, each one unit above its parent, in the form with rest transforms.
inline const std::string kRootSpineHead =
    R"({"Root":{"index":0,"parentname":"None","localpos":[0,0,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Spine":{"index":1,"parentname":"Root","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]},)"
    R"("Head":{"index":2,"parentname":"Spine","localpos":[0,1,0],"localrot":[0,0,0,1],"localscale":[1,1,1]}})";

// Bone0 -> Bone1 -> ... -> Bone<n-1>, with a name prefix so that chains can share or not share
// bones.
inline std::string Chain(int n, const std::string& prefix = "Bone") {
  std::string text = "{";
  for (int i = 0; i < n; ++i) {
    if (i) text += ",";
    const std::string parent = i == 0 ? "None" : prefix + std::to_string(i - 1);
    text += "\"" + prefix + std::to_string(i) + "\":{\"index\":" + std::to_string(i) + ",\"parentname\":\"" + parent +
            "\",\"localpos\":[0,1,0],\"localrot\":[0,0,0,1],\"localscale\":[1,1,1]}";
  }
  return text + "}";
}

inline uint64_t HashOf(const std::string& boneMapText) { return BoneMap(boneMapText).hashCode; }

using Vec3 = std::array<float, 3>;

// A two-frame looping clip holding the bones of the three-bone map at these local translations,
// as a state of the layer on the layer's bone pair.
inline unsigned int AddPoseState(const AnimatorComponent& animator, const AnimationLayer& layer, const char* state,
                                 const std::array<Vec3, 3>& translations) {
  std::vector<float> t, r, s;
  for (int frame = 0; frame < 2; ++frame) {
    for (const Vec3& v : translations) {
      t.insert(t.end(), v.begin(), v.end());
      r.insert(r.end(), {0.0f, 0.0f, 0.0f, 1.0f});
      s.insert(s.end(), {1.0f, 1.0f, 1.0f});
    }
  }
  return CreateState(animator.m_animator_uid, layer.name.c_str(), state, 2, 2.0f, 1, 1, layer.pairUid,
                     kRootSpineHead.c_str(), 3, t.data(), int(t.size()), r.data(), int(r.size()), s.data(),
                     int(s.size()), 0, 0, 0, nullptr, 0);
}

inline Vec3 LocalTranslation(const AnimatorComponent& animator, const std::string& bone) {
  Vec3 v{-1.0f, -1.0f, -1.0f};
  animator.GetBoneLocalTranslationFromSkeletonTree(bone, v.data());
  return v;
}

// The bundles of tests/fixtures/animation, each a folder of one package.
inline std::shared_ptr<CVeraRUD::CZipFile> FixtureArchive() {
  static const auto archive =
      kelo::test::ScenePackage::FromDirectory(std::string(KELO_FIXTURES_DIR) + "/animation").Archive();
  return archive;
}

// The fixture bundle in `folder` under the handle `uuid`, read as the component reads it.
inline std::shared_ptr<AnimationComponent> Bundle(const std::string& folder, int32_t uuid,
                                                  std::shared_ptr<CVeraRUD::CZipFile> archive = FixtureArchive()) {
  auto component = MakeGLReleasable<AnimationComponent>();
  component->m_uuid = uuid;
  component->CreateComponent(std::move(archive), folder + "/");
  return component;
}

// The clip data as binding hands it on, read by the binding's own code into a scratch copy of the
// bundle: the arrays, and in the compatible layout the expression text with its weight count, 25
// frames a second and looping.
inline AnimData ClipData(const AnimationComponent& bundle) {
  const auto scratch = MakeGLReleasable<AnimationComponent>();
  scratch->package = bundle.package;
  scratch->folder = bundle.folder;
  scratch->anim_data = bundle.anim_data;
  scratch->LoadClipArrays();
  return scratch->anim_data;
}

// The layer states binding asks for by the bundle's kind, for its clip data, every bone group
// empty.
inline std::vector<AnimLayerClipState> ClipStates(const AnimationComponent& bundle, const AnimData& data) {
  const auto scratch = MakeGLReleasable<AnimationComponent>();
  scratch->anim_type = bundle.anim_type;
  scratch->anim_id = bundle.anim_id;
  scratch->headRotateAngles = bundle.headRotateAngles;
  scratch->bone_map = bundle.bone_map;
  scratch->param_name = bundle.param_name;
  scratch->state_name = bundle.state_name;
  scratch->anim_data.bs_num = data.bs_num;
  std::map<std::string, std::vector<std::string>> noGroups;
  return scratch->BuildClipStates(noGroups);
}

// An animator whose tree holds the fixtures' skeleton, and the calls binding makes to add and
// remove a fixture bundle's animation.
struct FixtureAnimator {
  FixtureAnimator() { animator.MergeBoneToSkeletonTree(hash, kRootSpineHead, 75); }

  bool Add(const AnimationComponent& bundle) { return Add(bundle, ClipData(bundle)); }
  bool Add(const AnimationComponent& bundle, const AnimData& data) {
    return animator.AddAnimation(uint32_t(bundle.m_uuid), ClipStates(bundle, data), data, data.bone_map_text,
                                 bundle.bone_map.hashCode);
  }
  // The library's layer of that name; null when the controller has none.
  std::shared_ptr<animator::Layer> Layer(const std::string& name) const {
    return animator::animatorControllers().at(animator.m_animator_uid)->GetLayerByName(name).lock();
  }
  float Weight(const std::string& layer) const {
    const auto found = Layer(layer);
    return found ? found->GetWeight() : -1.0f;
  }
  bool HasParam(const std::string& name) const {
    return !animator::animatorControllers().at(animator.m_animator_uid)->GetParamByName(name).expired();
  }
  std::shared_ptr<animator::State> State(const std::string& layer, const std::string& state) const {
    const auto found = Layer(layer);
    return found ? found->GetStateByName(state).lock() : nullptr;
  }
  // The frame as the instance runs it, without tracking.
  void Frame(double time, double dt = 0.04) {
    std::vector<float> pose;
    animator.ResetSkeletonTreeToLocalOrigin();
    animator.UpdateAnimation(Constants::RENDER_MODE::Normal, time, dt, false, 0, pose, 0, {0, 0}, false,
                             glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    animator.SkeletonTreeLocalToGlobal();
    animator.SkeletonTreeGlobalToDelta();
    animator.CopyToBoneMemory();
  }

  const uint64_t hash = HashOf(kRootSpineHead);
  AnimatorComponent animator;
};

}  // namespace Controller::test
