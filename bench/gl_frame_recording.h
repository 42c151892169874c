// A library frame's GL work recorded call by call and issued again in raw GL: every draw with
// the state it was drawn with (target, viewport, scissor, program with its uniform values, vertex
// array, uniform-buffer ranges, the textures its samplers read, depth, stencil, blend, colour
// mask, culling), every clear, blit, attachment change, buffer and texture upload, mipmap build,
// read-back and mapped read of the frame, in order. The replay is the frame's GPU work without
// the library's own CPU work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelo::bench {

class FrameRecording {
 public:
  FrameRecording();
  ~FrameRecording();
  FrameRecording(const FrameRecording&) = delete;
  FrameRecording& operator=(const FrameRecording&) = delete;

  // Records what `frame` asks of GL while it runs; the frame itself runs as usual.
  void Record(const std::function<void()>& frame);
  // Issues the recording once; read-backs land in buffers of the recording.
  void Replay();

  // Samples the recorded frame's draws passed, each under a samples-passed query of its own.
  uint64_t frame_samples() const;
  size_t draws() const;
  size_t uploads() const;
  // Calls of the frame that the recording does not carry (buffer maps for writing and the like).
  size_t unrecorded() const;
  // What the replay's last read-back into host memory read; null when the recording has none.
  const std::vector<uint8_t>* last_read_back() const;

  // One pass of the replay: a run of clears and mesh draws into one target, one screen-quad
  // draw, a blit, the uploads between passes or a read-back; its samples and its median time,
  // each pass finished (glFinish) before the next starts.
  struct Pass {
    std::string what;
    unsigned target = 0;
    int width = 0, height = 0;
    unsigned format = 0;
    int draws = 0, clears = 0;
    uint64_t frame_samples = 0;  // what the recorded frame's draws of the pass passed
    uint64_t samples = 0;        // what the replay's passed
    double ms = 0;
  };
  // Under callgrind (valgrind --tool=callgrind --instr-atstart=no, LP_NUM_THREADS=0 so llvmpipe
  // rasterises on the calling thread) each pass's instructions in the last repetition are dumped
  // apart, labelled "pass N what": counts that load on other cores does not change.
  std::vector<Pass> MeterPasses(int repetitions);

  // Each draw of the recorded frame: its viewport's size, whether it drew indexed, the samples it
  // passed.
  struct DrawSamples {
    int width = 0, height = 0;
    bool elements = false;
    uint64_t samples = 0;
  };
  std::vector<DrawSamples> frame_draws() const;

  struct Ops;

 private:
  std::unique_ptr<Ops> m_ops;
};

// The passes as a table on standard output, under a title.
void PrintPasses(const std::string& title, const std::vector<FrameRecording::Pass>& passes);

// Samples that pass the depth and stencil tests over everything `work` draws (which must not
// run queries of its own).
uint64_t SamplesPassed(const std::function<void()>& work);

}  // namespace kelo::bench
