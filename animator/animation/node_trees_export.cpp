// The delta matrices of listed bones in the five record layouts, for bone-matrix memories.
#include <algorithm>

#include "animator/animation/node_trees.h"

namespace animator {

template <typename Record>
void NodeTrees::ExportFloats(std::vector<std::string> const& names, std::vector<float>& out) {
  constexpr size_t k = Record::kFloats;
  if (out.size() != names.size() * k) out.assign(names.size() * k, 0.0f);
  static const Record kIdentity{};
  float* at = out.data();
  for (const std::string& name : names) {
    if (Node* node = Find(name)) {
      WriteRecordFloats<Record>(node->deltaMat, at);
    } else {
      std::copy(kIdentity.values, kIdentity.values + k, at);
    }
    at += k;
  }
}

template <typename Record>
void NodeTrees::ExportRecords(std::vector<std::string> const& names, std::vector<Record>& out) {
  if (out.size() != names.size()) out.assign(names.size(), Record{});
  for (size_t i = 0; i < names.size(); ++i)
    if (Node* node = Find(names[i])) WriteRecordFloats<Record>(node->deltaMat, out[i].values);
}

void NodeTrees::GetResult_Mat16(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_Mat16>(names, out);
}
void NodeTrees::GetResult_Mat12(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_Mat12>(names, out);
}
void NodeTrees::GetResult_RTS8(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_RTS8>(names, out);
}
void NodeTrees::GetResult_TRS8(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_TRS8>(names, out);
}
void NodeTrees::GetResult_TRS10(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportFloats<nt_TRS10>(names, out);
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
