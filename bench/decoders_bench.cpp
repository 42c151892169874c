// Picture decoding at 720p: PNG and JPEG (stb_image), WebP (libwebp) and software ETC2, in
// megapixels per second, against a plain copy of the decoded frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <stb/stb_image_write.h>
#include <webp/encode.h>

#include "utils/decode_etc.h"
#include "utils/image_decode.h"

namespace {

// Measures decoders on one synthetic picture held in memory. Frame() builds the pixels once,
// Encoded() compresses them to the requested format before timing starts, and the loops then
// decode the same bytes again and again. ETC2 input is random blocks instead of an encoded
// picture. SetRate() turns each result into the same unit, so all of them can be read against the
// copy.
constexpr int kWidth = 1280, kHeight = 720;

// A gradient with some noise, so the encoders see something like a photo.
const std::vector<uint8_t>& Frame() {
  static const std::vector<uint8_t> frame = [] {
    std::vector<uint8_t> f(size_t(kWidth) * kHeight * 4);
    // The fixed seed gives the same noise, and so the same compressed files, on each run.
    std::mt19937 rng(3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &f[(size_t(y) * kWidth + x) * 4];
        const int n = int(rng() % 16);
        // The cast keeps the low eight bits: at the right edge 254 + 7 = 261 is stored as 5.
        p[0] = uint8_t(x * 255 / kWidth + n / 2);
        p[1] = uint8_t(y * 255 / kHeight + n / 4);
        p[2] = uint8_t((x + y) / 8 + n);
        p[3] = 255;
      }
    return f;
  }();
  return frame;
}

// The stb writers may deliver a file in several pieces, so each call adds to the end of the vector
// passed as context.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// An unknown kind matches none of the branches and gives an empty vector.
std::vector<uint8_t> Encoded(char kind) {
  std::vector<uint8_t> out;
  const uint8_t* px = Frame().data();
  if (kind == 'p') stbi_write_png_to_func(Append, &out, kWidth, kHeight, 4, px, kWidth * 4);
  if (kind == 'j') stbi_write_jpg_to_func(Append, &out, kWidth, kHeight, 4, px, 90);
  if (kind == 'w') {
    uint8_t* webp = nullptr;
    const size_t n = WebPEncodeRGBA(px, kWidth, kHeight, kWidth * 4, 80.f, &webp);
    // The buffer belongs to libwebp, so it is copied out before WebPFree releases it.
    out.assign(webp, webp + n);
    WebPFree(webp);
  }
  return out;
}

void SetRate(benchmark::State& state) {
  // One iteration counts 1280 * 720 / 1e6 = 0.9216 megapixels; kIsRate divides the sum by the
  // elapsed time, so 100 iterations in one second show 92.16.
  state.counters["Mpixels"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_Copy720p(benchmark::State& state) {
  std::vector<uint8_t> dst(Frame().size());
  for (auto _ : state) {
    std::memcpy(dst.data(), Frame().data(), dst.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_Copy720p);

void BM_DecodePng720p(benchmark::State& state) {
  const std::vector<uint8_t> file = Encoded('p');
  for (auto _ : state) benchmark::DoNotOptimize(imgTool::LoadImage(file).data);
  SetRate(state);
}
BENCHMARK(BM_DecodePng720p)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg720p(benchmark::State& state) {
  const std::vector<uint8_t> file = Encoded('j');
  for (auto _ : state) benchmark::DoNotOptimize(imgTool::LoadImage(file).data);
  SetRate(state);
}
BENCHMARK(BM_DecodeJpeg720p)->Unit(benchmark::kMillisecond);

void BM_DecodeWebp720p(benchmark::State& state) {
  const std::vector<uint8_t> file = Encoded('w');
  for (auto _ : state) benchmark::DoNotOptimize(imgTool::LoadWebP(file).data);
  SetRate(state);
}
BENCHMARK(BM_DecodeWebp720p)->Unit(benchmark::kMillisecond);

// Random blocks cover every ETC2 mode.
void BM_DecodeEtc2_720p(benchmark::State& state) {
  const bool rgba = state.range(0) != 0;
  // A block covers 4 x 4 pixels, so the frame has 320 * 180 = 57,600 blocks: 460,800 bytes at 8 a
  // block, or 921,600 at 16 with alpha.
  std::vector<uint8_t> blocks(size_t(kWidth / 4) * (kHeight / 4) * (rgba ? 16 : 8));
  std::mt19937 rng(5);
  for (uint8_t& b : blocks) b = uint8_t(rng());
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    if (rgba)
      decode_etc_eac(kWidth, kHeight, blocks.data(), blocks.size(), pixels.data());
    else
      decode_etc(kWidth, kHeight, blocks.data(), blocks.size(), pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  SetRate(state);
}
BENCHMARK(BM_DecodeEtc2_720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
