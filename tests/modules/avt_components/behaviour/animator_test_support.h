// Skeletons and clips for the animator component's tests, built through the animation library's
// C API as the component's later users will build them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_map.h"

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

}  // namespace Controller::test
