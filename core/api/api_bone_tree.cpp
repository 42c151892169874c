// The bone-tree functions of the animation C API: trees from skeleton texts, merging and
// separating skeletons, the matrix passes, the bone map and the root matrix.
#include <cstring>

#include <rapidjson/document.h>

#include "animator/api/api_dump.h"
#include "core/api/api_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::NodeTrees;
using kelo::bone_api::OnTree;
using kelo::bone_api::Present;

// The dump alone names the registry's kind otherwise than the other tree functions.
constexpr const char* kNoTreeToPrint = "can not find NodeTrees UID=";

// The tree operation the function names, on the looked-up tree.
template <typename F>
int Pass(const char* api, unsigned int tree, F&& operation) {
  // The lambda returns 1 whatever the operation did, so a 0 from Pass has to come from OnTree.
  return OnTree(api, tree, [&](NodeTrees& t) {
    operation(t);
    return 1;
  });
}

}  // namespace

extern "C" {

// There is no tree to look up yet, so this goes to GuardedApiCall directly instead of through
// OnTree. 0 means failure, here for a null skeleton.
KELO_API unsigned int CreateBone(const char* skeleton) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [&]() -> unsigned int {
    if (!Present("CreateBone", skeleton)) return 0u;
    return animator::Register(animator::NodeTreesGroup(), std::make_shared<NodeTrees>(skeleton));
  });
}

KELO_API int PrintBone(unsigned int tree, int detailLevel) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0, [&] {
    NodeTrees* t = animator::LookUp(animator::NodeTreesGroup(), tree, "PrintBone", kNoTreeToPrint);
    if (!t) return 0;
    rapidjson::Document document(rapidjson::kObjectType);
    // PrintSelf is given the document because a rapidjson value must use an allocator that lives
    // as long as the document holding it.
    document.AddMember("NodeTrees", t->PrintSelf(document, static_cast<animator::DetailLevel>(detailLevel)),
                       document.GetAllocator());
    animator::LogApiDump(document, "PrintBone");
    return 1;
  });
}

KELO_API int DeleteBone(unsigned int tree) {
  // Erases by handle and leaves the reference unused, since the tree may be gone once the registry
  // drops it.
  return OnTree(__func__, tree, [&](NodeTrees&) { return animator::NodeTreesGroup().erase(tree) > 0; });
}

KELO_API int MergeBone(unsigned int tree, const char* skeleton) {
  return OnTree(__func__, tree, [&](NodeTrees& t) {
    if (!Present("MergeBone", skeleton)) return 0;
    // The 1 below says that the merge was run, not what it found in the text.
    t.MergeNodes(skeleton);
    return 1;
  });
}

KELO_API int SeparateBone(unsigned int tree, const char* skeleton) {
  return OnTree(__func__, tree, [&](NodeTrees& t) {
    if (!Present("SeparateBone", skeleton)) return 0;
    t.DeleteNodes(skeleton);
    return 1;
  });
}

KELO_API int ReMapBone(unsigned int tree) {
  return Pass(__func__, tree, [](NodeTrees& t) { t.ReMapNodeTrees(); });
}

KELO_API int CreateBoneMap(unsigned int tree, char** boneMap) {
  return OnTree(__func__, tree, [&](NodeTrees& t) {
    if (!Present("CreateBoneMap", boneMap)) return 0;
    const std::string text = t.ToBoneMap();
    // One byte more than the text, for the terminator: "abc" takes 4. The caller owns the array
    // and must return it through DeleteBoneMap, as new[] has to be paired with delete[]. When the
    // call fails before this point, *boneMap is left as it was.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *boneMap = copy;
    return 1;
  });
}

// Needs no tree handle, so a map can still be freed after its tree has been deleted.
KELO_API int DeleteBoneMap(char** boneMap) {
  if (!boneMap) return 0;
  // Deleting null does nothing, so with the pointer cleared below, a second call on the same
  // variable is harmless. Other copies of the pointer are left dangling.
  delete[] *boneMap;
  *boneMap = nullptr;
  return 1;
}

KELO_API int BoneResetToLocalOrigin(unsigned int tree) {
  return Pass(__func__, tree, [](NodeTrees& t) { t.ResetLocalMat(); });
}

// Runs this pass alone. A caller who wants deltas that follow local changes calls this first and
// BoneGlobalToDelta after it.
KELO_API int BoneLocalToGlobal(unsigned int tree) {
  return Pass(__func__, tree, [](NodeTrees& t) { t.LocalMatToGlobalMat(); });
}

KELO_API int BoneGlobalToDelta(unsigned int tree) {
  return Pass(__func__, tree, [](NodeTrees& t) { t.GlobalMatToDeltaMat(); });
}

KELO_API int GetRootBoneMat(unsigned int tree, float* mat16) {
  return OnTree(__func__, tree, [&](NodeTrees& t) {
    if (!Present("GetRootBoneMat", mat16)) return 0;
    // mat16 must have room for 16 floats; only null is checked.
    kelo::bone_api::WriteMat16(t.GetRootMat(), mat16);
    return 1;
  });
}

KELO_API int SetRootBoneMat(unsigned int tree, const float* mat16) {
  return OnTree(__func__, tree, [&](NodeTrees& t) {
    if (!Present("SetRootBoneMat", mat16)) return 0;
    t.SetRootMat(kelo::bone_api::ReadMat16(mat16));
    return 1;
  });
}

}  // extern "C"
