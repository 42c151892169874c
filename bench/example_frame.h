// An example item's whole frame as a host renders it, shared by the benchmarks of the example
// items: the face photograph's top band scaled to the frame, the photograph's stand-in face sealed
// and loaded as kelo-render loads it, and the item made from its folder under examples/items.
// Needs the photograph (scripts/photo.sh fetch) and a set-up library.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace kelo::bench {

struct ExampleFrame {
  int width = 0, height = 0;
  std::vector<unsigned char> in, out;
  int item = 0;
  // Renders one frame of the item; the result of vkRenderItemsEx.
  int Render();
  int frame_id = 0;
};

// Fills `frame` for the example folder `name` at width x height; false with `error` set when the
// photograph, the scenario or the item is missing.
bool MakeExampleFrame(const std::string& name, int width, int height, ExampleFrame& frame, std::string& error);

// Destroys the item (carried out by one more frame) and drops the stand-in face model.
void EndExampleFrame(ExampleFrame& frame);

// For a benchmark of an example's frames: the library set up on a context with its log quietened
// (as it was again when the scope ends), and `frame` made; the benchmark skipped with why when any
// is missing.
class QuietExampleFrame {
 public:
  QuietExampleFrame(benchmark::State& state, const char* name, int width, int height);
  ~QuietExampleFrame();
  QuietExampleFrame(const QuietExampleFrame&) = delete;
  QuietExampleFrame& operator=(const QuietExampleFrame&) = delete;

  bool made() const { return made_; }
  ExampleFrame frame;

 private:
  int level_ = 0;
  bool quietened_ = false, made_ = false;
};

}  // namespace kelo::bench
