// The delta matrices of listed bones in the five record layouts, for bone-matrix memories. A
// list of names is bound to its bones once per tree state and kept while the calls bring the
// same names, so a frame's export finds no bone by name.
#include <algorithm>

#include "animator/animation/node_trees.h"

namespace animator {

template <typename Record>
void NodeTrees::ExportFloats(std::span<Node* const> bones, std::vector<float>& out) {
  constexpr size_t k = Record::kFloats;
  if (out.size() != bones.size() * k) out.assign(bones.size() * k, 0.0f);
  static const Record kIdentity{};
  float* at = out.data();
  for (Node* node : bones) {
    if (node) {
      WriteRecordFloats<Record>(node->deltaMat, at);
    } else {
      std::copy(kIdentity.values, kIdentity.values + k, at);
    }
    at += k;
  }
}

template <typename Record>
void NodeTrees::ExportRecords(std::vector<std::string> const& names, std::vector<Record>& out) {
  const std::span<Node* const> bones = byName_.Resolve(*this, names);
  if (out.size() != bones.size()) out.assign(bones.size(), Record{});
  for (size_t i = 0; i < bones.size(); ++i)
    if (Node* node = bones[i]) WriteRecordFloats<Record>(node->deltaMat, out[i].values);
}

void NodeTrees::GetResult_Mat16(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_Mat16>(byName_.Resolve(*this, names), out);
}
void NodeTrees::GetResult_Mat12(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_Mat12>(byName_.Resolve(*this, names), out);
}
void NodeTrees::GetResult_RTS8(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_RTS8>(byName_.Resolve(*this, names), out);
}
void NodeTrees::GetResult_TRS8(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_TRS8>(byName_.Resolve(*this, names), out);
}
void NodeTrees::GetResult_TRS10(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_TRS10>(byName_.Resolve(*this, names), out);
}

void NodeTrees::GetResult_Mat16(std::span<Node* const> bones, std::vector<float>& out) {
  ExportFloats<nt_Mat16>(bones, out);
}
void NodeTrees::GetResult_Mat12(std::span<Node* const> bones, std::vector<float>& out) {
  ExportFloats<nt_Mat12>(bones, out);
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
