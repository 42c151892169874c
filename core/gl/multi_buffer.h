// Frames handed to the AI: one shallow record, or a ring of three deep copies so a frame the
// worker thread reads stays unchanged while the next two frames are stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/frame/pipeline_context.h"

class MultiBuffer {
 public:
  static constexpr int kSlots = 3;

  void SetUseMultiBuffer(bool enabled, bool copy) {
    m_enabled = enabled;
    m_copy = copy;
  }
  // False (logged, ring untouched) when the planes' byte count is negative or overflows.
  bool SetFrameData(const PipelineContext* frame);
  // With copies, the slot written last; otherwise slot 0.
  PipelineContext* GetFrameData();

  bool enabled() const { return m_enabled; }
  bool copy() const { return m_copy; }
  int index() const { return m_index; }
  size_t capacity(int slot) const { return m_planes[slot].size(); }

  // Bytes of the present planes: stride0 × height, then stride × ((height + 1) / 2) for
  // planes 1 and 2; -1 when a size is negative or the total exceeds 2^31 - 1 bytes.
  static int64_t FrameBytes(const PipelineContext& frame);

 private:
  bool m_enabled = false;
  bool m_copy = false;
  std::array<PipelineContext, kSlots> m_frames{};
  std::array<std::vector<uint8_t>, kSlots> m_planes;
  int m_index = 0;
};
