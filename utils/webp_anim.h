// Animated WebP: lazily decoded frames and the mapping of playback ticks onto frames.
#pragma once

#include <cstdint>
#include <vector>

#include <webp/demux.h>

// The record behind the untyped handle of the functions below; owned by whoever holds the
// handle and freed only by WebpAnimDelete.
struct WebpAnim {
  uint8_t* bytes = nullptr;  // private copy of the file, read by the decoder for its whole life
  size_t size = 0;
  WebPAnimDecoder* decoder = nullptr;
  WebPAnimInfo info{};
  int32_t decodedFrames = 0;      // frames produced since the last rewind; 1-based frame in the canvas
  uint8_t* lastFrame = nullptr;   // owned by the decoder
  std::vector<int32_t> frameTable;  // per tick of one loop: the 1-based frame shown
  int32_t fps = 0;
};

// Longest frame table accepted (ticks per loop), so a lying file cannot claim gigabytes.
constexpr size_t kMaxWebpAnimTicks = size_t{1} << 20;
constexpr int kMaxWebpAnimFps = 1000;
constexpr int kMaxWebpAnimCanvas = 16384;

// Null for a still WebP (silently), for bytes that are no WebP and for decoder failures.
void* WebpAnimNew(const uint8_t* bytes, int size);
int WebpAnimGetWidth(void* handle);
int WebpAnimGetHeight(void* handle);
void WebpAnimSetFPS(void* handle, int fps);
int WebpAnimGetFrameCount(void* handle);
// The RGBA canvas shown at that tick, valid until the next call on the handle that decodes,
// rewinds or frees; null before a rate was set.
uint8_t* WebpAnimGetFrameData(void* handle, int tick);
void WebpAnimReset(void* handle);
void WebpAnimDelete(void* handle);
