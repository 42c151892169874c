// The delta matrices of listed bones in the five record layouts, for bone-matrix memories.
#include <algorithm>

#include "animator/animation/node_trees.h"

namespace animator {

template <typename Record, typename BoneAt>
void NodeTrees::ExportFloats(size_t count, BoneAt&& boneAt, std::vector<float>& out) {
  constexpr size_t k = Record::kFloats;
  if (out.size() != count * k) out.assign(count * k, 0.0f);
  static const Record kIdentity{};
  float* at = out.data();
  for (size_t i = 0; i < count; ++i, at += k) {
    if (Node* node = boneAt(i)) {
      WriteRecordFloats<Record>(node->deltaMat, at);
    } else {
      std::copy(kIdentity.values, kIdentity.values + k, at);
    }
  }
}

namespace {

// The bone at each position: by name, or as found beforehand.
struct ByName {
  NodeMap const& nodes;
  std::vector<std::string> const& names;
  Node* operator()(size_t i) const { return FindNode(nodes, names[i]); }
};
struct Found {
  std::span<Node* const> bones;
  Node* operator()(size_t i) const { return bones[i]; }
};

}  // namespace

template <typename Record>
void NodeTrees::ExportRecords(std::vector<std::string> const& names, std::vector<Record>& out) {
  if (out.size() != names.size()) out.assign(names.size(), Record{});
  for (size_t i = 0; i < names.size(); ++i)
    if (Node* node = Find(names[i])) WriteRecordFloats<Record>(node->deltaMat, out[i].values);
}

void NodeTrees::GetResult_Mat16(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_Mat16>(names.size(), ByName{nodes, names}, out);
}
void NodeTrees::GetResult_Mat12(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_Mat12>(names.size(), ByName{nodes, names}, out);
}
void NodeTrees::GetResult_RTS8(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_RTS8>(names.size(), ByName{nodes, names}, out);
}
void NodeTrees::GetResult_TRS8(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_TRS8>(names.size(), ByName{nodes, names}, out);
}
void NodeTrees::GetResult_TRS10(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_TRS10>(names.size(), ByName{nodes, names}, out);
}

void NodeTrees::GetResult_Mat16(std::span<Node* const> bones, std::vector<float>& out) {
  ExportFloats<nt_Mat16>(bones.size(), Found{bones}, out);
}
void NodeTrees::GetResult_Mat12(std::span<Node* const> bones, std::vector<float>& out) {
  ExportFloats<nt_Mat12>(bones.size(), Found{bones}, out);
}

void NodeTrees::GetResult(std::vector<std::string> const& names, std::vector<nt_Mat16>& out) {
  ExportRecords(names, out);
}
void NodeTrees::GetResult(std::vector<std::string> const& names, std::vector<nt_Mat12>& out) {
  ExportRecords(names, out);
}
void NodeTrees::GetResult(std::vector<std::string> const& names, std::vector<nt_RTS8>& out) {
  ExportRecords(names, out);
}
void NodeTrees::GetResult(std::vector<std::string> const& names, std::vector<nt_TRS8>& out) {
  ExportRecords(names, out);
}
void NodeTrees::GetResult(std::vector<std::string> const& names, std::vector<nt_TRS10>& out) {
  ExportRecords(names, out);
}

}  // namespace animator
