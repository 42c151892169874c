// The records of a run of bones written into one float list (a missing bone gets the identity
// record), and the same for the two matrix layouts while the caller's name list is compared
// with the image its binding keeps, so that an export by name checks its names at the pace of
// its own writes rather than in a pass of their own.
#pragma once

#include <algorithm>
#include <span>
#include <string>

#include "animator/animation/bone_records.h"
#include "animator/animation/node.h"

namespace animator {

template <typename Record>
inline void WriteRecord(Node const* node, float* out) {
  static constexpr Record kIdentity{};
  if (node) {
    WriteRecordFloats<Record>(node->deltaMat, out);
  } else {
    std::copy(kIdentity.values, kIdentity.values + Record::kFloats, out);
  }
}

template <typename Record>
inline void WriteEachRecord(std::span<Node* const> bones, float* out) {
  for (Node* node : bones) {
    WriteRecord<Record>(node, out);
    out += Record::kFloats;
  }
}

template <typename Record>
inline void WriteRecords(std::span<Node* const> bones, float* out) {
  WriteEachRecord<Record>(bones, out);
}
// The three-row records, two bones at a time where the processor has the lanes for it.
template <>
void WriteRecords<nt_Mat12>(std::span<Node* const> bones, float* out);

// Writes the records of bones as WriteRecords does, and returns whether the storage of the
// bones.size() strings at names holds the bytes at image. The records are written either way.
template <typename Record>
bool WriteRecordsComparing(std::span<Node* const> bones, std::string const* names, unsigned char const* image,
                           float* out);
template <>
bool WriteRecordsComparing<nt_Mat12>(std::span<Node* const> bones, std::string const* names,
                                     unsigned char const* image, float* out);
template <>
bool WriteRecordsComparing<nt_Mat16>(std::span<Node* const> bones, std::string const* names,
                                     unsigned char const* image, float* out);

}  // namespace animator
