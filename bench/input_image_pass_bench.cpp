// The input image pass at 1280x720 into a target of that size: on the screen quad, and on the
// 65x65 warp grid with a warp snippet and a tracked face, against a plain copy pass of the same
// texture. Each iteration waits for the draw (glFinish) so the rasteriser's time counts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>


#include "support/alloc_counter.h"
#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "script/dukglue/public_util.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const std::string kShader = "vec4 shader_main(sampler2D tex,vec2 st){return texture2D(tex,st);}";

// A tracked face for the frame, so the vertex-grid warp is on.
bool TrackFace(std::vector<uint8_t>& image, PipelineContext& frame) {
  std::string landmarks;
  for (int i = 0; i < 75; ++i) landmarks += (i ? "," : "") + std::to_string(600 + i) + "," + std::to_string(300 + i);
  const std::string s = R"({"kind": "face", "frames": [{"faces": [{"rect": [1, 2, 3, 4], "score": 0.9, "landmarks": [)" +
                        landmarks + "]}]}]}";
  std::vector<uint8_t> bundle(s.begin(), s.end());
  VkAIWrapper& w = VkAIWrapper::Instance();
  if (!w.AIOnDemandCreateModel(int(kelo::VKAITYPE_FACEPROCESSOR), bundle)) return false;
  image.assign(64 * 64 * 4, 0);
  frame = PipelineContext{};
  frame.ai_type = uint64_t(kelo::VKAITYPE_FACEPROCESSOR);
  frame.pixel_format = 1;
  frame.width = frame.height = 64;
  frame.plane0 = image.data();
  frame.stride0 = 256;
  w.FrameContext().ai_type = frame.ai_type;
  return w.AIOnDemandInference(&frame) != nullptr && w.IsTrackDataValid() > 0;
}

// 0: plain copy pass; 1: input image pass on the screen quad; 2: on the warp grid.
void BM_InputImagePass(benchmark::State& state) {
  const int variant = int(state.range(0));
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const GLuint input = kelo::bench::FrameTexture(kWidth, kHeight);
  std::shared_ptr<GLRenderTarget> out = g_context.CheckAndCreateRTT("bench_out", kWidth, kHeight, 2, 0, false, GL_RGBA8);
  out->bind();
  glViewport(0, 0, kWidth, kHeight);
  g_context.g_image_w = kWidth;
  g_context.g_image_h = kHeight;
  dukglue_peval<void>(g_context.m_jscontext.get(),
                      ("var Vantelisk = typeof Vantelisk == 'object' ? Vantelisk : {};"
                       " Vantelisk.m_is_bgra = 0; Vantelisk.m_texid_raw_input = " +
                       std::to_string(input) + ";")
                          .c_str());
  const DukValue none = dukglue_peval<DukValue>(g_context.m_jscontext.get(), "({})");
  std::vector<uint8_t> image;
  PipelineContext frame{};
  if (variant == 2) {
    if (!TrackFace(image, frame)) {
      state.SkipWithError("no tracked face");
      return;
    }
    g_context.m_enable_vwarp = 1.0;
  }
  ImageFilterState& f = g_context.m_image_filter;
  const std::string warp = "vec2 shader_main_0(vec2 st){return st + vec2(0.01 * sin(st.y * 6.0), 0.0);}\n";
  GLTechnique copy;
  copy.SetFragmentShader("void main(){gl_FragColor = texture2D(tex, st);}");
  auto pass = [&] {
    if (variant == 0) {
      copy.SetTexture2D("tex", input);
      benchmark::DoNotOptimize(copy.DrawScreenQuad(true));
    } else {
      if (variant == 2) {
        f.warp_code() = warp;
        f.warp_call() = "st=shader_main_0(st);\n";
      }
      benchmark::DoNotOptimize(RenderInputImage(kShader, none, none, float(kWidth), float(kHeight), 0.f, 1, 0));
    }
    glFinish();
  };
  pass();  // builds the program and the named buffers
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) pass();
  state.counters["allocs_per_pass"] =
      double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  if (variant == 2) {
    VkAIWrapper::Instance().AIOnDemandReleaseModel(int(kelo::VKAITYPE_FACEPROCESSOR));
    VkAIWrapper::Instance().ResetRunningStatus();
    g_context.m_enable_vwarp = 0.0;
  }
  out.reset();
  g_context.m_rtts.clear();
  g_context.m_techniques.clear();
  glDeleteTextures(1, &input);
}
BENCHMARK(BM_InputImagePass)->ArgName("copy0_quad1_grid2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
