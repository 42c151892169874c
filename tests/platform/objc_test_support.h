// What the Objective-C classes' tests share: NSLog captured, an autorelease pool per test, and the
// classes' process-wide state (set-up guards, shared renderer) reset after each test.
#pragma once

#import <Foundation/Foundation.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#import "platform/VKRenderer.h"

namespace kelo::test {

// Collects NSLog lines while it lives.
class NSLogCapture {
 public:
  NSLogCapture() : previous_(_NSLog_printf_handler) {
    Text().clear();
    _NSLog_printf_handler = &Append;
  }
  ~NSLogCapture() { _NSLog_printf_handler = previous_; }
  NSLogCapture(const NSLogCapture&) = delete;
  NSLogCapture& operator=(const NSLogCapture&) = delete;

  bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (size_t at = Text().find(line); at != std::string::npos; at = Text().find(line, at + 1)) ++n;
    return n;
  }
  const std::string& text() const { return Text(); }

 private:
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static void Append(NSString* message) {
    Text() += [message UTF8String];
    Text() += "\n";
  }
  NSLog_printf_handler* previous_;
};

// An autorelease pool for the test's body; the classes' set-up is undone after it.
class ObjCPoolTest {
 protected:
  void OpenPool() { pool_ = [[NSAutoreleasePool alloc] init]; }
  void ClosePool() {
    [VKRenderer keloLibDestroy];
    [pool_ drain];
    pool_ = nil;
  }

 private:
  NSAutoreleasePool* pool_ = nil;
};

// A BGRA pixel buffer filled with a pattern that tells every pixel apart; padding bytes hold pad.
inline CVPixelBufferRef PatternBgraBuffer(size_t width, size_t height, uint8_t pad) {
  CVPixelBufferRef buffer = nullptr;
  if (CVPixelBufferCreate(nullptr, width, height, kCVPixelFormatType_32BGRA, nullptr, &buffer) != kCVReturnSuccess)
    return nullptr;
  CVPixelBufferLockBaseAddress(buffer, 0);
  auto* base = static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
  const size_t stride = CVPixelBufferGetBytesPerRow(buffer);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < stride; ++x) {
      uint8_t* p = base + y * stride + x;
      if (x >= width * 4) *p = pad;
      else if (x % 4 == 3) *p = 255;
      else *p = static_cast<uint8_t>(x / 4 * 13 + y * 29 + x % 4 * 71);
    }
  CVPixelBufferUnlockBaseAddress(buffer, 0);
  return buffer;
}

// The buffer's bytes, row padding included.
inline std::vector<uint8_t> BufferBytes(CVPixelBufferRef buffer) {
  CVPixelBufferLockBaseAddress(buffer, 0);
  const auto* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
  std::vector<uint8_t> bytes(base, base + CVPixelBufferGetBytesPerRow(buffer) * CVPixelBufferGetHeight(buffer));
  CVPixelBufferUnlockBaseAddress(buffer, 0);
  return bytes;
}

}  // namespace kelo::test
