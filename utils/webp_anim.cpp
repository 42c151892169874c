/*
 * Plays animated WebP data behind an untyped handle. WebpAnimNew checks the header, copies the
 * bytes and creates the decoder; WebpAnimSetFPS then builds the table from playback ticks to frame
 * numbers, and WebpAnimGetFrameData looks a tick up there and decodes forward to that frame. While
 * the table is empty no picture is returned. Decoder, canvas and decode position belong to the
 * handle and change without a lock, so calls on one handle must not run at the same time.
 */
#include "utils/webp_anim.h"

#include <cstdlib>
#include <cstring>

#include <webp/decode.h>

#include "utils/log.h"

namespace {

WebpAnim* Anim(void* handle) { return static_cast<WebpAnim*>(handle); }

void Rewind(WebpAnim* anim) {
  anim->decodedFrames = 0;
  anim->lastFrame = nullptr;
  WebPAnimDecoderReset(anim->decoder);
}

void Free(WebpAnim* anim) {
  // The decoder reads from bytes, so it goes first. The null test lets WebpAnimNew release a
  // half-built record here.
  if (anim->decoder) WebPAnimDecoderDelete(anim->decoder);
  std::free(anim->bytes);
  delete anim;
}

}  // namespace

void* WebpAnimNew(const uint8_t* bytes, int size) {
  if (!bytes || size <= 0) return nullptr;
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(bytes, static_cast<size_t>(size), &features) != VP8_STATUS_OK) {
    KLOGE(LOG_MODULE_PIPE, "{}: has_animation = {}", "WebpAnimNew", features.has_animation);
    return nullptr;
  }
  if (!features.has_animation) return nullptr;
  // The decoder allocates the whole canvas up front.
  if (features.width > kMaxWebpAnimCanvas || features.height > kMaxWebpAnimCanvas) {
    KLOGE(LOG_MODULE_PIPE, "{}: canvas {} x {} too large", "WebpAnimNew", features.width,
          features.height);
    return nullptr;
  }

  auto* anim = new WebpAnim;
  anim->bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (!anim->bytes) {
    KLOGE(LOG_MODULE_PIPE, "{}: WebPDataCopy failed", "WebpAnimNew");
    Free(anim);
    return nullptr;
  }
  // The decoder keeps pointing at the data it is given, so a copy is made and the caller may
  // release its buffer after this function returns.
  std::memcpy(anim->bytes, bytes, static_cast<size_t>(size));
  anim->size = static_cast<size_t>(size);

  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);  // RGBA, not premultiplied, no threads
  const WebPData data{anim->bytes, anim->size};
  anim->decoder = WebPAnimDecoderNew(&data, &options);
  if (!anim->decoder) {
    KLOGE(LOG_MODULE_PIPE, "{}: WebPAnimDecoderNew failed", "WebpAnimNew");
    Free(anim);
    return nullptr;
  }
  if (!WebPAnimDecoderGetInfo(anim->decoder, &anim->info)) {
    KLOGE(LOG_MODULE_PIPE, "{}: WebPAnimDecoderGetInfo failed", "WebpAnimNew");
    Free(anim);
    return nullptr;
  }
  return anim;
}

int WebpAnimGetWidth(void* handle) {
  return handle ? static_cast<int>(Anim(handle)->info.canvas_width) : 0;
}

int WebpAnimGetHeight(void* handle) {
  return handle ? static_cast<int>(Anim(handle)->info.canvas_height) : 0;
}

void WebpAnimSetFPS(void* handle, int fps) {
  WebpAnim* anim = Anim(handle);
  if (!anim) return;
  if (fps < 1) {
    KLOGE(LOG_MODULE_PIPE, "{}: fps < 1", "WebpAnimSetFPS");
    return;
  }
  // Above 1000 the period would be 0 ms.
  if (fps > kMaxWebpAnimFps) {
    KLOGE(LOG_MODULE_PIPE, "{}: fps > {}", "WebpAnimSetFPS", kMaxWebpAnimFps);
    return;
  }
  anim->fps = fps;
  // Integer division, and each frame duration must be a multiple of the result. At 25 fps the
  // period is 40 ms, so durations 80 and 120 give the table {1, 1, 2, 2, 2}; at 30 fps it is 33
  // ms, so a 100 ms frame (remainder 1) is refused.
  const int period = 1000 / fps;
  anim->frameTable.clear();
  Rewind(anim);

  const WebPDemuxer* demux = WebPAnimDecoderGetDemuxer(anim->decoder);
  for (uint32_t n = 1; n <= anim->info.frame_count; ++n) {
    WebPIterator iter;
    if (!WebPDemuxGetFrame(demux, static_cast<int>(n), &iter)) break;
    const int duration = iter.duration;
    WebPDemuxReleaseIterator(&iter);
    if (duration % period != 0) {
      KLOGE(LOG_MODULE_PIPE, "{}: invalid fps = {} !!!, frame_index = {}, duration = {}",
            "WebpAnimSetFPS", fps, n, duration);
      // Emptied so that a refused rate leaves no partial table behind.
      anim->frameTable.clear();
      return;
    }
    const size_t ticks = static_cast<size_t>(duration / period);
    // Comparing with the room left avoids a sum that could overflow; the table never exceeds the
    // limit, so the subtraction cannot wrap.
    if (ticks > kMaxWebpAnimTicks - anim->frameTable.size()) {
      KLOGE(LOG_MODULE_PIPE, "{}: more than {} ticks per loop at fps = {}", "WebpAnimSetFPS",
            kMaxWebpAnimTicks, fps);
      anim->frameTable.clear();
      return;
    }
    anim->frameTable.insert(anim->frameTable.end(), ticks, static_cast<int32_t>(n));
  }
}

int WebpAnimGetFrameCount(void* handle) {
  WebpAnim* anim = Anim(handle);
  if (!anim) return 0;
  if (anim->frameTable.empty())
    KLOGE(LOG_MODULE_PIPE, "{}: please call WebpAnimSetFPS first !!!\n", "WebpAnimGetFrameCount");
  return static_cast<int>(anim->frameTable.size());
}

uint8_t* WebpAnimGetFrameData(void* handle, int tick) {
  WebpAnim* anim = Anim(handle);
  if (!anim || anim->frameTable.empty()) return nullptr;
  // Playback loops: with 5 entries, tick 7 reads entry 2.
  const uint64_t index = static_cast<uint64_t>(static_cast<int64_t>(tick)) % anim->frameTable.size();
  const int32_t target = anim->frameTable[index];
  // A frame shown for several ticks is decoded once.
  if (anim->decodedFrames == target && anim->lastFrame) return anim->lastFrame;
  // The decoder only moves forward, drawing each frame over the canvas of the one before, so an
  // earlier frame means starting over. Going from frame 4 to 2 decodes frames 1 and 2 again.
  if (target == 1 || target <= anim->decodedFrames) Rewind(anim);

  uint8_t* canvas = nullptr;
  while (anim->decodedFrames < target) {
    if (!WebPAnimDecoderHasMoreFrames(anim->decoder)) break;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(anim->decoder, &canvas, &timestamp)) {
      KLOGE(LOG_MODULE_PIPE, "{}: WebPAnimDecoderGetNext failed for frame #{}\n",
            "WebpAnimGetFrameData", anim->decodedFrames);
      anim->lastFrame = nullptr;  // the canvas may hold a partly decoded frame
      return nullptr;
    }
    ++anim->decodedFrames;
  }
  if (canvas) {
    anim->lastFrame = canvas;
    return canvas;
  }
  // Reached when the decoder had no more frames and drew nothing new; the previous picture, if
  // there is one, is repeated.
  KLOGE(LOG_MODULE_PIPE, "{}: failed for frame #{}\n", "WebpAnimGetFrameData", target - 1);
  return anim->lastFrame;
}

void WebpAnimReset(void* handle) {
  if (WebpAnim* anim = Anim(handle)) Rewind(anim);
}

void WebpAnimDelete(void* handle) {
  if (WebpAnim* anim = Anim(handle)) Free(anim);
}
