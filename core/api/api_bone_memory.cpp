// The bone-memory functions of the animation C API: memories of named bones by handle, filled
// from a bone tree in one of the record layouts (delta matrices as three rows or four columns,
// local or global matrices, local or global translation-rotation-scale) and read back into a
// tree's local matrices.
#include <algorithm>

#include "animator/animation/bone_records.h"
#include "animator/api/bone_memory.h"
#include "core/api/api_bone_call.h"
#include "core/api/kelo_animator_api.h"

namespace {

using animator::Node;
using animator::NodeTrees;
using kelo::bone_api::Present;

using MemoryPtr = std::shared_ptr<BoneMemory>;

constexpr int kMat12Floats = animator::nt_Mat12::kFloats;
constexpr int kMat16Floats = animator::nt_Mat16::kFloats;
constexpr int kTRS10Floats = animator::nt_TRS10::kFloats;

// Registers a memory from `make`. Uids restart after a reset of the animation system while
// memories stay registered, so a memory whose uid is still taken is made again until it is free.
template <typename Make>
BoneMemory* RegisterMemory(Make&& make) {
  auto& registry = animator::boneMemories();
  MemoryPtr memory = make();
  while (registry.count(memory->uid)) memory = make();
  BoneMemory* held = memory.get();
  animator::Register(registry, std::move(memory));
  return held;
}

bool ValidWidth(const char* api, int floatsPerBone) {
  if (floatsPerBone >= 0) return true;
  KLOGE(LOG_MODULE_ANIMATION, "({}) floats per bone {} is negative", api, floatsPerBone);
  return false;
}

// A creator from a bone map handing out the first float and the float count.
unsigned int CreateWithAddress(const char* api, const char* boneMap, float** data, unsigned int* count,
                               int floatsPerBone) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, api, 0u, [&]() -> unsigned int {
    if (!Present(api, boneMap) || !Present(api, data) || !Present(api, count)) return 0;
    BoneMemory* memory = RegisterMemory([&] { return std::make_shared<BoneMemory>(boneMap, floatsPerBone); });
    *data = memory->data.empty() ? nullptr : memory->data.data();
    *count = static_cast<unsigned int>(memory->data.size());
    return memory->uid;
  });
}

// A creator from a bone map handing out the float vector itself.
unsigned int CreateWithVector(const char* api, const char* boneMap, std::vector<float>** data, int floatsPerBone) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, api, 0u, [&]() -> unsigned int {
    if (!Present(api, boneMap) || !Present(api, data) || !ValidWidth(api, floatsPerBone)) return 0;
    BoneMemory* memory = RegisterMemory([&] { return std::make_shared<BoneMemory>(boneMap, floatsPerBone); });
    *data = &memory->data;
    return memory->uid;
  });
}

// The body runs on the registered tree and memory; a missing tree is the only message when both
// are missing.
template <typename F>
int OnTreeAndMemory(const char* api, unsigned int tree, unsigned int memory, F&& body) {
  return kelo::bone_api::OnTree(api, tree, [&](NodeTrees& t) -> int {
    BoneMemory* m = animator::LookUp(animator::boneMemories(), memory, api, animator::kNoBoneMemory);
    return m ? body(t, *m) : 0;
  });
}

// Every slot of the memory rewritten in the record's layout: `write` puts a held bone's floats
// at its slot, a name the tree lacks gets the record's identity values.
template <typename Record, typename Write>
int CopyRecords(const char* api, unsigned int tree, unsigned int memory, Write&& write) {
  return OnTreeAndMemory(api, tree, memory, [&](NodeTrees& t, BoneMemory& m) {
    static const Record kAbsent{};
    m.Reshape(m.boneNames.size() * Record::kFloats);
    float* at = m.data.data();
    for (Node* node : m.Bones(t)) {
      if (node) {
        write(*node, at);
      } else {
        std::copy(kAbsent.values, kAbsent.values + Record::kFloats, at);
      }
      at += Record::kFloats;
    }
    return 1;
  });
}

// The tree's own export of stored delta matrices, into storage of the record's width.
template <typename Export>
int CopyDeltas(const char* api, unsigned int tree, unsigned int memory, size_t width, Export&& exportInto) {
  return OnTreeAndMemory(api, tree, memory, [&](NodeTrees& t, BoneMemory& m) {
    m.Reshape(m.boneNames.size() * width);
    exportInto(t, m);
    return 1;
  });
}

void WriteTRS10(glm::vec3 const& t, glm::quat const& r, glm::vec3 const& s, float* out) {
  kelo::bone_api::WriteVec3(t, out);
  kelo::bone_api::WriteQuat(r, out + 3);
  kelo::bone_api::WriteVec3(s, out + 7);
}

}  // namespace

extern "C" {

KELO_API unsigned int CreateBoneAnimationMemory(const char* boneMap, float** data, unsigned int* count) {
  return CreateWithAddress(__func__, boneMap, data, count, kMat12Floats);
}

KELO_API unsigned int CreateBoneAnimationMemoryMat16(const char* boneMap, float** data, unsigned int* count) {
  return CreateWithAddress(__func__, boneMap, data, count, kMat16Floats);
}

KELO_API unsigned int CreateBoneAnimationMemoryVectorFloat(const char* boneMap, std::vector<float>** data) {
  return CreateWithVector(__func__, boneMap, data, kMat12Floats);
}

KELO_API unsigned int CreateBoneAnimationMemoryMat16VectorFloat(const char* boneMap, std::vector<float>** data) {
  return CreateWithVector(__func__, boneMap, data, kMat16Floats);
}

KELO_API unsigned int CreateBoneAnimationMemoryVectorFloatWithBoneMap(const char* boneMap, std::vector<float>** data,
                                                                      int floatsPerBone) {
  return CreateWithVector(__func__, boneMap, data, floatsPerBone);
}

KELO_API unsigned int CreateBoneAnimationMemoryVectorFloatWithBoneArray(const char** names, int count,
                                                                        std::vector<float>** data, int floatsPerBone) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0u, [&](const char* api) -> unsigned int {
    if (!Present(api, data) || !ValidWidth(api, floatsPerBone)) return 0;
    if (count < 0 || (count > 0 && !names) || std::any_of(names, names + count, [](const char* n) { return !n; })) {
      KLOGE(LOG_MODULE_ANIMATION, "({}) {} bone names do not stand in the array", api, count);
      return 0;
    }
    BoneMemory* memory = RegisterMemory([&] { return std::make_shared<BoneMemory>(names, count, floatsPerBone); });
    *data = &memory->data;
    return memory->uid;
  });
}

KELO_API int DeleteBoneAnimationMemory(unsigned int memory) {
  return kelo::GuardedApiCall(LOG_MODULE_ANIMATION, __func__, 0, [&](const char* api) {
    auto& registry = animator::boneMemories();
    if (!animator::LookUp(registry, memory, api, animator::kNoBoneMemory)) return 0;
    registry.erase(memory);
    return 1;
  });
}

KELO_API int CopyBoneToMemory(unsigned int tree, unsigned int memory) {
  return CopyDeltas(__func__, tree, memory, kMat12Floats, [](NodeTrees& t, BoneMemory& m) {
    t.GlobalMatToDeltaMat();
    t.GetResult_Mat12(m.Bones(t), m.data);
  });
}

KELO_API int CopyBoneToMemoryDeltaMat12(unsigned int tree, unsigned int memory) {
  return CopyDeltas(__func__, tree, memory, kMat12Floats,
                    [](NodeTrees& t, BoneMemory& m) { t.GetResult_Mat12(m.Bones(t), m.data); });
}

KELO_API int CopyBoneToMemoryDeltaMat16(unsigned int tree, unsigned int memory) {
  return CopyDeltas(__func__, tree, memory, kMat16Floats,
                    [](NodeTrees& t, BoneMemory& m) { t.GetResult_Mat16(m.Bones(t), m.data); });
}

KELO_API int CopyBoneToMemoryLocalMat16(unsigned int tree, unsigned int memory) {
  return CopyRecords<animator::nt_Mat16>(__func__, tree, memory, [](Node& node, float* at) {
    kelo::bone_api::WriteMat16(node.GetLocalMat(), at);
  });
}

KELO_API int CopyBoneToMemoryGlobalMat16(unsigned int tree, unsigned int memory) {
  return CopyRecords<animator::nt_Mat16>(__func__, tree, memory, [](Node& node, float* at) {
    kelo::bone_api::WriteMat16(node.GetGlobalMat(), at);
  });
}

KELO_API int CopyBoneToMemoryLocalTRS10(unsigned int tree, unsigned int memory) {
  return CopyRecords<animator::nt_TRS10>(__func__, tree, memory, [](Node& node, float* at) {
    node.SyncLocalCopy();
    WriteTRS10(node.localTranslate, node.localRotate, node.localScale, at);
  });
}

KELO_API int CopyBoneToMemoryGlobalTRS10(unsigned int tree, unsigned int memory) {
  return CopyRecords<animator::nt_TRS10>(__func__, tree, memory, [](Node& node, float* at) {
    node.SyncGlobalCopy();
    WriteTRS10(node.globalTranslate, node.globalRotate, node.globalScale, at);
  });
}

KELO_API int CopyMemoryLocalMat16ToBone(unsigned int tree, unsigned int memory) {
  return OnTreeAndMemory(__func__, tree, memory, [&](NodeTrees& t, BoneMemory& m) {
    if (m.data.size() != m.boneNames.size() * kMat16Floats) {
      KLOGE(LOG_MODULE_ANIMATION,
            "(CopyMemoryLocalMat16ToBone) _data.size() != _map.size() * 16 !!!  _data.size()={},_map.size()={}",
            m.data.size(), m.boneNames.size());
      return 0;
    }
    const float* at = m.data.data();
    for (Node* node : m.Bones(t)) {
      if (node) node->SetLocalMat(kelo::bone_api::ReadMat16(at));
      at += kMat16Floats;
    }
    return 1;
  });
}

}  // extern "C"
