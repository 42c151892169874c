// The bone-matrix functions of the animation C API: the local, global, delta and inverse bind
// matrices of one bone by name, and transforms composed into its local matrix.
#include "animator/base/transform.h"
#include "core/api/api_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::Node;
using kelo::bone_api::OnNamedBone;
using kelo::bone_api::Present;
using kelo::bone_api::ReadMat16;
using kelo::bone_api::WriteMat16;

using NodePtr = std::shared_ptr<Node>;

// A getter of one matrix: read by `get` from the bone and written to the 16 floats.
template <typename Get>
int GetMatrix(const char* api, unsigned int tree, const char* name, float* out, Get&& get) {
  return OnNamedBone(api, tree, name, [&](NodePtr const& node) {
    if (!Present(api, out)) return 0;
    WriteMat16(get(*node), out);
    return 1;
  });
}

// A setter of one matrix: the 16 floats handed to `set` on the bone.
template <typename Set>
int SetMatrix(const char* api, unsigned int tree, const char* name, const float* in, Set&& set) {
  return OnNamedBone(api, tree, name, [&](NodePtr const& node) {
    if (!Present(api, in)) return 0;
    set(*node, ReadMat16(in));
    return 1;
  });
}

// The local matrix L becomes M * L for mode 0 (M applies after L, in the parent's frame) and
// L * M for any other mode (M applies first, in the bone's own frame).
void MulLocal(Node& node, glm::mat4 const& m, int mode) {
  const glm::mat4 local = node.GetLocalMat();
  node.SetLocalMat(mode == 0 ? m * local : local * m);
}

}  // namespace

extern "C" {

KELO_API int GetBoneLocalMatByName(unsigned int tree, const char* name, float* mat16) {
  return GetMatrix(__func__, tree, name, mat16, [](Node& n) { return n.GetLocalMat(); });
}

KELO_API int SetBoneLocalMatByName(unsigned int tree, const char* name, const float* mat16) {
  return SetMatrix(__func__, tree, name, mat16, [](Node& n, glm::mat4 const& m) { n.SetLocalMat(m); });
}

KELO_API int MulBoneLocalMatByName(unsigned int tree, const char* name, const float* mat16, int mode) {
  return SetMatrix(__func__, tree, name, mat16, [&](Node& n, glm::mat4 const& m) { MulLocal(n, m, mode); });
}

KELO_API int TRSMulBoneLocalMatByName(unsigned int tree, const char* name, const float* trs10, int mode) {
  return OnNamedBone(__func__, tree, name, [&](NodePtr const& node) {
    if (!Present("TRSMulBoneLocalMatByName", trs10)) return 0;
    const glm::mat4 m = animator::compose(kelo::bone_api::ReadVec3(trs10), kelo::bone_api::ReadQuat(trs10 + 3),
                                          kelo::bone_api::ReadVec3(trs10 + 7));
    MulLocal(*node, m, mode);
    return 1;
  });
}

KELO_API int GetBoneGlobalMatByName(unsigned int tree, const char* name, float* mat16) {
  return GetMatrix(__func__, tree, name, mat16, [](Node& n) { return n.GetGlobalMat(); });
}

KELO_API int SetBoneGlobalMatByName(unsigned int tree, const char* name, const float* mat16) {
  return SetMatrix(__func__, tree, name, mat16, [](Node& n, glm::mat4 const& m) { n.SetGlobalMat(m); });
}

KELO_API int GetBoneDeltaMatByName(unsigned int tree, const char* name, float* mat16) {
  return GetMatrix(__func__, tree, name, mat16, [](Node& n) { return n.deltaMat; });
}

KELO_API int SetBoneDeltaMatByName(unsigned int tree, const char* name, const float* mat16) {
  return SetMatrix(__func__, tree, name, mat16, [](Node& n, glm::mat4 const& m) { n.deltaMat = m; });
}

KELO_API int GetBoneInvBindMatByName(unsigned int tree, const char* name, float* mat16) {
  return GetMatrix(__func__, tree, name, mat16, [](Node& n) { return n.invBindMat; });
}

KELO_API int SetBoneInvBindMatByName(unsigned int tree, const char* name, const float* mat16) {
  return SetMatrix(__func__, tree, name, mat16, [](Node& n, glm::mat4 const& m) { n.invBindMat = m; });
}

}  // extern "C"
