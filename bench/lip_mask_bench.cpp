// The lip masks of one face: the CPU segmenter on a 128x128 crop against a 64 KiB memcpy, and
// each GPU lip mask against one 128x128 copy pass in the same run, every call finished on the GL
// side; warm calls also count heap allocations and techniques added (both should be 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/makeup/lip_mask_api.h"
#include "modules/makeup/makeup.h"
#include "support/alloc_counter.h"
#include "support/gl_test.h"

namespace {

// Times each GPU lip mask through RunMask, which builds a LipScene, draws once to warm up, then
// measures a draw plus glFinish per iteration. The CPU segmenter needs no scene and runs on the
// synthetic MouthCrop. A memcpy and a copy pass give the baselines for the two groups. The GPU
// cases share the CMakeup singleton and g_context, so the scene installs its lip mesh before the
// first draw and releases the context's GL resources when it ends.
constexpr int kFrame = 720, kCrop = 128, kLips = 56;

// Call it after the timing loop, when the iteration count is final. The division is in double, so
// 3 allocations over 1000 iterations show as 0.003 and not 0.
double PerIteration(long count, const benchmark::State& state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

// A mouth crop: lips of grey 90 to 160 in an ellipse with a bright band, as the crop pass reads.
std::vector<uint8_t> MouthCrop() {
  // Pixels outside the ellipse stay zero, alpha included.
  std::vector<uint8_t> px(kCrop * kCrop * 4, 0);
  for (int y = 0; y < kCrop; ++y)
    for (int x = 0; x < kCrop; ++x) {
      // Half-axes of 50 and 25 around (64, 64): the lips span columns 14 to 114 and rows 39 to 89.
      const float dx = (x - 64) / 50.0f, dy = (y - 64) / 25.0f;
      if (dx * dx + dy * dy > 1) continue;
      uint8_t* p = &px[size_t(4 * (kCrop * y + x))];
      // Rows 47 to 53 form the bright band at 240. Elsewhere the grey varies by position: at (64,
      // 64) the sum is 640, 640 % 70 is 10, so the grey is 100.
      const uint8_t grey = uint8_t(std::abs(y - 50) < 4 ? 240 : 90 + (x * 7 + y * 3) % 70);
      p[0] = p[1] = p[2] = grey;
      p[3] = 255;
    }
  return px;
}

void BM_LipMaskRun_128(benchmark::State& state) {
  const std::vector<uint8_t> crop = MouthCrop();
  std::vector<uint8_t> pixels = crop;
  // A first call before the count starts, so one-time set-up does not show in allocs_per_call.
  LipMaskRun(pixels.data(), 2, pixels.data(), 1);
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    // This copy is inside the timing; BM_Memcpy64KiB shows how much of the result it accounts for.
    std::memcpy(pixels.data(), crop.data(), crop.size());  // the run rewrites byte 1 of its input
    benchmark::DoNotOptimize(LipMaskRun(pixels.data(), 2, pixels.data(), 1));
  }
  state.counters["allocs_per_call"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  LipMaskRelease();
}
BENCHMARK(BM_LipMaskRun_128);

// Baseline: one copy of the crop's 64 KiB.
void BM_Memcpy64KiB(benchmark::State& state) {
  const std::vector<uint8_t> crop = MouthCrop();
  std::vector<uint8_t> out(crop.size());
  for (auto _ : state) {
    std::memcpy(out.data(), crop.data(), crop.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy64KiB);

// One face of a 720x720 frame: 239 landmarks with the lips around (360, 480), the item's lip mesh
// (a fan over the lip ring and box-normalising crop texts) and its mask textures.
struct LipScene {
  // 239 points as x, y pairs; those not set below stay at (300, 300).
  std::vector<float> landmarks = std::vector<float>(478, 300.0f);
  // Four more points as x, y pairs, the corners of a 40 by 20 box centred on (360, 480).
  std::vector<float> extra = {340, 470, 380, 470, 340, 490, 380, 490};
  uint32_t input = 0;
  std::shared_ptr<GLTexture> mask;
  LipScene() {
    for (int k = 0; k < kLips; ++k) {
      const double a = 2.0 * 3.14159265358979323846 * k / kLips;
      // Point n sits at floats 2n and 2n + 1. The ring takes points 133 to 188: k = 0 writes (430,
      // 480) to floats 266 and 267, and k = 55 ends at float 377, inside the 478.
      landmarks[size_t(2 * (133 + k))] = float(360 + 70 * std::cos(a));
      landmarks[size_t(2 * (133 + k) + 1)] = float(480 + 30 * std::sin(a));
    }
    // Points 46 and 52 go to the left and right ends of the lip ellipse, 140 pixels apart.
    landmarks[2 * 46] = 290, landmarks[2 * 46 + 1] = 480, landmarks[2 * 52] = 430, landmarks[2 * 52 + 1] = 480;
    std::vector<uint8_t> px(size_t(kFrame) * kFrame * 4);
    // The ramp repeats every 251 pixels, which does not divide the 720 of a row, so successive
    // rows are shifted against each other.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i / 4) % 251 + i % 4 * 3);
    input = kelo::test::RgbaTexture(kFrame, kFrame, px.data(), GL_LINEAR);
    std::vector<uint8_t> white(64 * 64 * 4, 255);
    mask = std::make_shared<GLTexture>("bench_lip_mask", int(kelo::test::RgbaTexture(64, 64, white.data())));
    std::vector<int> fan;
    // 54 triangles around vertex 0, from (0, 1, 2) to (0, 54, 55).
    for (int i = 1; i + 1 < kLips; ++i) fan.insert(fan.end(), {0, i, i + 1});
    std::vector<float> uv;
    // One pair for each of the 56 ring points and the 4 extra ones; u stays within 0.1 to 0.9 and
    // v is 0.5. The same list serves as both uv sets.
    for (int i = 0; i < kLips + 4; ++i) uv.insert(uv.end(), {0.5f + 0.4f * float(std::cos(i)), 0.5f});
    // The vertex text stretches the box over the whole target: uv1 equal to aabb_xy lands at -1 in
    // clip space, and aabb_xy + aabb_wh lands at 1.
    CMakeup::Instance()->LipMaskInit(
        fan, uv, uv,
        "void main(){ st1 = uv1; st2 = uv2; vec2 p = (uv1 - aabb_xy) / aabb_wh;"
        " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }",
        "void main(){ vec4 c = texture2D(tex_origin, st1); float a = texture2D(tex_mask, st2).a;"
        " gl_FragColor = vec4(c.rgb, a * (0.5 + 0.5 * use_second)); }");
  }
  // The current target is cleared before the context's resources go, so the next benchmark does
  // not start with a stale one.
  ~LipScene() {
    mask.reset();
    glDeleteTextures(1, &input);
    GLRenderTarget::CurRtt = nullptr;
    g_context.ReleaseGLResources();
  }
};

// draw takes the scene and returns a texture name, with 0 counted as a failure. The GL context
// must exist before the scene, whose constructor uploads textures.
template <class Draw>
void RunMask(benchmark::State& state, Draw draw) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  g_context.g_image_w = g_context.g_image_h = kFrame;
  LipScene scene;
  draw(scene);  // programs, targets, buffers and the segmenter's context
  glFinish();
  const size_t techniques = g_context.m_techniques.size();
  long failed = 0;
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    // A failed draw does not stop the run; failed_calls is the total, so anything but 0 makes the
    // timing meaningless.
    failed += draw(scene) == 0;
    glFinish();
  }
  state.counters["allocs_per_call"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  state.counters["techniques_added"] = double(g_context.m_techniques.size() - techniques);
  state.counters["failed_calls"] = double(failed);
  LipMaskRelease();
}

void BM_LipMaskSegmented(benchmark::State& state) {
  RunMask(state, [](LipScene& s) {
    return CMakeup::Instance()->LipMaskGetTexture2_Native(s.landmarks, s.input, kFrame, kFrame, 1, s.extra,
                                                          s.mask.get(), s.mask.get(), 2, 1);
  });
}
BENCHMARK(BM_LipMaskSegmented)->Unit(benchmark::kMillisecond);

void BM_LipMaskHighlight(benchmark::State& state) {
  RunMask(state, [](LipScene& s) {
    return CMakeup::Instance()->LipMaskGetTexture2_Native2(s.landmarks, s.input, kFrame, kFrame, 1, s.extra,
                                                           s.mask.get(), s.mask.get(), s.mask.get(), 2, 1, 0.0f);
  });
}
BENCHMARK(BM_LipMaskHighlight)->Unit(benchmark::kMillisecond);

void BM_LipMaskPolygon(benchmark::State& state) {
  // Five taps 1/128 apart along x, divided by 5 so that a flat area keeps its value. Both blur
  // arguments get this same text.
  const std::string blur =
      "vec4 shader_main(){ vec4 s = vec4(0.0); for (int i = -2; i <= 2; i++)"
      " s += texture2D(tex_color, st + vec2(float(i) / 128.0, 0.0)); return s / 5.0; }";
  const std::map<std::string, uniform_native> none;
  // The texts are built once outside the lambda and captured by reference, so building them is not
  // counted as allocations of the call.
  RunMask(state, [&](LipScene& s) {
    return CMakeup::Instance()->LipMaskGetTextureOld_Native(s.landmarks, s.input, kFrame, kFrame, blur, blur, none, 0,
                                                            {});
  });
}
BENCHMARK(BM_LipMaskPolygon)->Unit(benchmark::kMillisecond);

void BM_LipGlossMask(benchmark::State& state) {
  const std::string vs = "void main(){ st = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }";
  const std::string shape = "void main(){ gl_FragColor = texture2D(tex_gloss, st2) * aabb_wh.x * use_second; }";
  // The aabb_xy term is multiplied by 0.0: the shader names the uniform while its output stays the
  // plain tex_origin sample.
  const std::string image = "void main(){ gl_FragColor = texture2D(tex_origin, st1) + aabb_xy.xyxy * 0.0; }";
  const std::string blur =
      "void main(){ vec4 s = vec4(0.0); for (int i = 0; i < 25; i++)"
      " s += kernels[i] * texture2D(tex, st + offsets[i] * base); gl_FragColor = s; }";
  // Where image and blur agree the result is 0.5; a difference of 0.1 at strength 1 gives 0.6.
  const std::string highPass =
      "void main(){ gl_FragColor = (texture2D(u_inputTexture, st) - texture2D(u_blurTexture, st))"
      " * u_highPassStrength + 0.5; }";
  // A yaw of 0 makes y 0 and keeps the full gloss; once the ratio reaches 1, the factor 1.0 - y
  // turns the output to zero.
  const std::string final =
      "void main(){ float y = clamp(abs(u_yawAngle) * u_clampLinearMaxYaw / u_clampPowMaxYaw, 0.0, 1.0);"
      " vec4 h = texture2D(u_highpassTexture, st); vec4 c = texture2D(u_lipColortexture, st);"
      " gl_FragColor = c * pow(h, vec4(u_lipGlossSpecPowFactor)) * u_lipGlossSpecFactor * v_weight * (1.0 - y); }";
  RunMask(state, [&](LipScene& s) {
    return CMakeup::Instance()->LipGlossMaskGetTexture(s.landmarks, kFrame, kFrame, s.input, vs, shape, "", image,
                                                      blur, highPass, final, s.extra, s.mask.get(), 1, 0.1f, 0.8f,
                                                      0.0f);
  });
}
BENCHMARK(BM_LipGlossMask)->Unit(benchmark::kMillisecond);

void BM_LipOcclusionMask_128(benchmark::State& state) {
  RunMask(state, [](LipScene& s) {
    // The source is the scene's 64x64 white mask, while both size arguments are 128.
    return CMakeup::Instance()->LipOccuMaskProcess_Native(s.mask->GetTexture(0, false), kCrop, kCrop);
  });
}
BENCHMARK(BM_LipOcclusionMask_128)->Unit(benchmark::kMillisecond);

// Baseline: one 128x128 copy pass of a texture into another target.
void BM_CopyPass_128x128(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  std::vector<uint8_t> px(kCrop * kCrop * 4, 128);
  const uint32_t source = kelo::test::RgbaTexture(kCrop, kCrop, px.data());
  auto copy = g_context.CheckAndCreateRTT("bench_lip_copy", kCrop, kCrop, 0, 0, false, GL_RGBA8);
  GLTechnique technique;
  technique.SetFragmentShader("\nvoid main(){\ngl_FragColor = texture2D(tex, st);\n}\n");
  copy->bind();
  glViewport(0, 0, kCrop, kCrop);
  technique.SetTexture2D("tex", source);
  // Drawn once before the loop, so building the program is not timed.
  technique.DrawScreenQuad(true);
  for (auto _ : state) {
    technique.SetTexture2D("tex", source);
    technique.DrawScreenQuad(true);
    // Waits for the GPU as RunMask does, so the two timings compare.
    glFinish();
  }
  glDeleteTextures(1, &source);
  GLRenderTarget::CurRtt = nullptr;
  g_context.ReleaseGLResources();
}
BENCHMARK(BM_CopyPass_128x128)->Unit(benchmark::kMillisecond);

}  // namespace
