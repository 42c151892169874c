// The delta matrices of listed bones in the five record layouts, for bone-matrix memories. A
// list of names is bound to its bones once per tree state and kept while the calls bring the
// same names, so a frame's export finds no bone by name.
#include <algorithm>

#include "animator/animation/node_trees.h"
#include "animator/animation/record_writes.h"

namespace animator {

template <typename Record>
void NodeTrees::ExportFloats(std::span<Node* const> bones, std::vector<float>& out) {
  constexpr size_t k = Record::kFloats;
  if (out.size() != bones.size() * k) out.assign(bones.size() * k, 0.0f);
  WriteRecords<Record>(bones, out.data());
}

template <typename Record>
void NodeTrees::ExportMatricesByName(std::vector<std::string> const& names, std::vector<float>& out) {
  // The list last given, on the tree as it was: its names are compared as the records are
  // written, and only a list that changed is looked at again and written anew.
  if (byName_.Imaged(*this, names)) {
    const std::span<Node* const> bones = byName_.bones();
    constexpr size_t k = Record::kFloats;
    if (out.size() != bones.size() * k) out.assign(bones.size() * k, 0.0f);
    if (WriteRecordsComparing<Record>(bones, names.data(), byName_.image(), out.data()) && byName_.SameOutside(names))
      return;
  }
  ExportFloats<Record>(byName_.Resolve(*this, names), out);
}

template <typename Record>
void NodeTrees::ExportRecords(std::vector<std::string> const& names, std::vector<Record>& out) {
  const std::span<Node* const> bones = byName_.Resolve(*this, names);
  if (out.size() != bones.size()) out.assign(bones.size(), Record{});
  for (size_t i = 0; i < bones.size(); ++i)
    if (Node* node = bones[i]) WriteRecordFloats<Record>(node->deltaMat, out[i].values);
}

void NodeTrees::GetResult_Mat16(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportMatricesByName<nt_Mat16>(names, out);
}
void NodeTrees::GetResult_Mat12(std::vector<std::string> const& names, std::vector<float>& out) {
  ExportMatricesByName<nt_Mat12>(names, out);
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
