/*
 * Prepares and renders one example item over a scaled photograph, with a loaded face scenario in
 * place of real tracking. MakeExampleFrame fills the input picture, loads the scenario and creates
 * the item, and Render then passes the same input through the item into the output buffer.
 * QuietExampleFrame wraps this for a benchmark: it sets the library up, lowers the log, and undoes
 * in its destructor only what its constructor achieved.
 */
#include "example_frame.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "bench_gl.h"
#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "package_sealer.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::bench {
namespace {

// The band scaled bilinearly to width x height, texel centres on texel centres.
std::vector<unsigned char> PhotographBand(int width, int height, std::string& error) {
  const std::string path = std::string(KELO_SOURCE_DIR) + "/.cache/photo/astronaut.png";
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> photo(stbi_load(path.c_str(), &w, &h, &channels, 4), stbi_image_free);
  // The band starts at the photograph's first row and column, so a photograph smaller than this in
  // either direction is refused.
  constexpr int kBandW = 512, kBandH = 288;
  if (!photo || w < kBandW || h < kBandH) {
    error = "no photograph at " + path + ": run scripts/photo.sh fetch";
    return {};
  }
  std::vector<unsigned char> frame(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // At width 640 the step is 0.8: x = 1 samples 0.7, while x = 0 gives -0.1 and x = 639 gives
      // 511.1, which are clamped to 0 and 511.
      const float sx = std::clamp((x + 0.5f) * kBandW / width - 0.5f, 0.f, kBandW - 1.f);
      const float sy = std::clamp((y + 0.5f) * kBandH / height - 0.5f, 0.f, kBandH - 1.f);
      // The second neighbour is clamped too, so the last column and row blend with themselves and
      // do not read past the band.
      const int x0 = int(sx), y0 = int(sy), x1 = std::min(x0 + 1, kBandW - 1), y1 = std::min(y0 + 1, kBandH - 1);
      const float fx = sx - x0, fy = sy - y0;
      for (int c = 0; c < 4; ++c) {
        // Rows are w pixels apart, the photograph's own width, not the band's.
        auto at = [&](int px, int py) { return float(photo.get()[(size_t(py) * w + px) * 4 + c]); };
        const float v = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
        frame[(size_t(y) * width + x) * 4 + c] = static_cast<unsigned char>(std::lround(v));
      }
    }
  return frame;
}

}  // namespace

int ExampleFrame::Render() {
  return vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), width, height,
                         frame_id++, &item, 1);
}

bool MakeExampleFrame(const std::string& name, int width, int height, ExampleFrame& frame, std::string& error) {
  frame.width = width;
  frame.height = height;
  frame.in = PhotographBand(width, height, error);
  if (frame.in.empty()) return false;
  frame.out.assign(frame.in.size(), 0);
  std::string scenario;
  ScenarioPoints points;
  // The scenario is mapped to the same width and height as the picture, so that its face points
  // fall on the face in the scaled band.
  if (!MapScenario(std::string(KELO_SOURCE_DIR) + "/examples/scenarios/astronaut_face.json", width, height, scenario,
                   points, error) ||
      !LoadScenarioAsHost(scenario, error))
    return false;
  std::vector<unsigned char> package = kelo::pack::ZipFolder(std::filesystem::path(KELO_EXAMPLES_DIR) / name);
  frame.item = vkCreateItemFromPackage(package.data(), int(package.size()));
  if (frame.item <= 0) {
    error = "the " + name + " example was refused";
    return false;
  }
  return true;
}

QuietExampleFrame::QuietExampleFrame(benchmark::State& state, const char* name, int width, int height) {
  // Returning here leaves both flags false, so the destructor neither ends a frame nor touches the
  // log level.
  if (!EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  level_ = vkGetLogLevel();
  quietened_ = true;
  vkSetLogLevel(4);
  std::string error;
  made_ = MakeExampleFrame(name, width, height, frame, error);
  if (!made_) state.SkipWithError(error.c_str());
}

// The item is ended first, so the frame that carries out its destruction is still rendered with
// the log quietened.
QuietExampleFrame::~QuietExampleFrame() {
  if (made_) EndExampleFrame(frame);
  if (quietened_) vkSetLogLevel(level_);
}

void EndExampleFrame(ExampleFrame& frame) {
  vkDestroyItem(frame.item);
  frame.Render();  // carries the destruction out
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
}

}  // namespace kelo::bench
