/*
 * Measures a frame's planes, packs them back to back into one slot's buffer and points the stored
 * record at the copies. m_index is the slot to write next and moves on only after a complete copy,
 * so the newest frame is one step behind it. Without copying, slot 0 keeps the caller's own plane
 * pointers, which must stay valid for as long as the record is read.
 */
#include "core/gl/multi_buffer.h"

#include <cstring>
#include <limits>

#include "utils/log.h"

namespace {

// stride × rows in 64 bits (both below 2^31, so no overflow); -1 for a negative factor.
int64_t PlaneBytes(int stride, int64_t rows) {
  if (stride < 0 || rows < 0) return -1;
  return static_cast<int64_t>(stride) * rows;
}

}  // namespace

int64_t MultiBuffer::FrameBytes(const PipelineContext& frame) {
  const int64_t height = frame.height;
  // Rounds up so that an odd height keeps its last row: 5 gives 3.
  const int64_t half = (height + 1) / 2;
  const struct {
    const uint8_t* plane;
    int stride;
    int64_t rows;
  } planes[] = {{frame.plane0, frame.stride0, height},
                {frame.plane1, frame.stride1, half},
                {frame.plane2, frame.stride2, half}};
  int64_t total = 0;
  for (const auto& p : planes) {
    if (!p.plane) continue;
    // For height 1080 with strides 1920, 960 and 960, the planes add 2073600, 518400 and 518400,
    // 3110400 bytes in all.
    const int64_t bytes = PlaneBytes(p.stride, p.rows);
    if (bytes < 0) return -1;
    total += bytes;
    if (total > std::numeric_limits<int32_t>::max()) return -1;
  }
  return total;
}

bool MultiBuffer::SetFrameData(const PipelineContext* frame) {
  if (!frame) {
    KLOGE(LOG_MODULE_PIPE, "MultiBuffer::SetFrameData: null frame");
    return false;
  }
  if (!m_copy) {
    m_frames[0] = *frame;
    return true;
  }
  const int64_t total = FrameBytes(*frame);
  if (total < 0) {
    KLOGE(LOG_MODULE_PIPE, "MultiBuffer::SetFrameData: invalid frame {}x{} strides {} {} {}", frame->width,
          frame->height, frame->stride0, frame->stride1, frame->stride2);
    return false;
  }
  std::vector<uint8_t>& buffer = m_planes[m_index];
  // Grown before any plane pointer is taken, because a resize may move the bytes. It is not shrunk
  // for a smaller frame.
  if (buffer.size() < static_cast<size_t>(total)) buffer.resize(static_cast<size_t>(total), 0);
  PipelineContext& stored = m_frames[m_index];
  stored = *frame;
  const int64_t half = (static_cast<int64_t>(frame->height) + 1) / 2;
  size_t offset = 0;
  auto copyPlane = [&](const uint8_t* source, int stride, int64_t rows, const uint8_t*& target) {
    // An absent plane takes no space, and its stored pointer stays null from the record copy
    // above.
    if (!source) return;
    const size_t bytes = static_cast<size_t>(PlaneBytes(stride, rows));
    if (bytes > 0) std::memcpy(buffer.data() + offset, source, bytes);
    target = buffer.data() + offset;
    offset += bytes;
  };
  copyPlane(frame->plane0, frame->stride0, frame->height, stored.plane0);
  copyPlane(frame->plane1, frame->stride1, half, stored.plane1);
  copyPlane(frame->plane2, frame->stride2, half, stored.plane2);
  m_index = (m_index + 1) % kSlots;
  return true;
}

PipelineContext* MultiBuffer::GetFrameData() {
  // Adding kSlots before the modulo keeps the index from going negative: m_index 0 gives slot 2.
  return m_copy ? &m_frames[(m_index + kSlots - 1) % kSlots] : &m_frames[0];
}
