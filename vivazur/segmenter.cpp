// Background, hair and green-screen segmenters: the mask of a frame comes from the scenario.
#include "standin.h"
#include "vivazur_test.h"

using vz::Kind;

namespace {

VKAI_BackgroundSegmenter* NewSegmenter(const void* data, int size, const char* config) {
  auto scenario = vz::ParseScenario(data, size, "segmenter");
  if (!scenario) return nullptr;
  auto* s = new VKAI_BackgroundSegmenter;
  s->scenario = std::move(scenario);
  s->config = config ? config : "";
  vz::Register(s, Kind::Segmenter);
  return s;
}

void Run(VKAI_BackgroundSegmenter* s, int64_t tag) {
  vz::BusyGuard busy(s->busy);
  auto scenario = s->Current();
  const vz::Frame* f = scenario ? scenario->Select(tag, s->calls.fetch_add(1)) : nullptr;
  s->mask = f ? f->segment : vz::Mask{};
}

}  // namespace

extern "C" {

VKAI_BackgroundSegmenter* VKAI_NewBackgroundSegmenterFromBundle(const void* data, int size) {
  auto* s = NewSegmenter(data, size, nullptr);
  vz::Trace("VKAI_NewBackgroundSegmenterFromBundle", data, size);
  return s;
}

VKAI_BackgroundSegmenter* VKAI_NewBackgroundSegmenterV1(const void* data, int size, const char* config) {
  auto* s = NewSegmenter(data, size, config);
  vz::Trace("VKAI_NewBackgroundSegmenterV1", data, size, config);
  return s;
}

void VKAI_DeleteBackgroundSegmenter(VKAI_BackgroundSegmenter* s) {
  vz::DeleteHandle("VKAI_DeleteBackgroundSegmenter", s, Kind::Segmenter);
}

void VKAI_BackgroundSegmenterReset(VKAI_BackgroundSegmenter* s) {
  vz::Trace("VKAI_BackgroundSegmenterReset", s);
  if (vz::IsLive(s, Kind::Segmenter)) s->Set("resets", s->Get("resets", 0) + 1);
}

int VKAI_BackgroundSegmenterProcess(VKAI_BackgroundSegmenter* s, const VKAI_ImageView* view) {
  vz::Trace("VKAI_BackgroundSegmenterProcess", s, view);
  if (!vz::IsLive(s, Kind::Segmenter) || !vz::IsLive(view, Kind::ImageView)) return 0;
  Run(s, vz::ReadTag(view));
  return 1;
}

int VKAI_BackgroundSegmenterInferenceV1(VKAI_BackgroundSegmenter* s, const uint8_t* data, int width, int height,
                                        int channels) {
  vz::Trace("VKAI_BackgroundSegmenterInferenceV1", s, data, width, height, channels);
  if (!vz::IsLive(s, Kind::Segmenter) || !data || width <= 0 || height <= 0 || channels <= 0) return 0;
  int64_t tag = int64_t(width) * height * channels >= 4
                    ? int64_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                              uint32_t(data[3]) << 24)
                    : -1;
  Run(s, tag);
  return 1;
}

const float* VKAI_BackgroundSegmenterGetResultMask(VKAI_BackgroundSegmenter* s, int* width, int* height) {
  vz::Trace("VKAI_BackgroundSegmenterGetResultMask", s);
  bool ok = vz::IsLive(s, Kind::Segmenter) && !s->mask.data.empty();
  if (width) *width = ok ? s->mask.width : 0;
  if (height) *height = ok ? s->mask.height : 0;
  return ok ? s->mask.data.data() : nullptr;
}

const char* VKAITEST_SegmenterConfig(VKAI_BackgroundSegmenter* s) {
  return vz::IsLive(s, Kind::Segmenter) ? s->config.c_str() : nullptr;
}

}  // extern "C"
