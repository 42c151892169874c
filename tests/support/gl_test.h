// GoogleTest fixtures that run a test body on a current headless GL context.
// Deliberately free of GL headers, so tests may include whichever loader they use.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "support/egl_context.h"

namespace kelo::test {

using Rgba = std::array<uint8_t, 4>;

// An RGBA8 texture with a framebuffer over it.
class TestFramebuffer {
 public:
  TestFramebuffer(int width, int height);
  ~TestFramebuffer();
  TestFramebuffer(const TestFramebuffer&) = delete;
  TestFramebuffer& operator=(const TestFramebuffer&) = delete;

  void Bind() const;  // binds and sets the viewport to the whole target
  uint32_t fbo() const { return fbo_; }
  uint32_t texture() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool complete() const { return complete_; }

 private:
  uint32_t fbo_ = 0, texture_ = 0;
  int width_, height_;
  bool complete_ = false;
};

// A width x height RGBA8 texture (level 0 from pixels, rows bottom first, or undefined when null),
// clamped at the edges, with this filter; nothing stays bound.
uint32_t RgbaTexture(int width, int height, const void* pixels, int filter = 0x2600 /* GL_NEAREST */);

// A program linked from these vertex and fragment shader texts; nothing stays bound.
uint32_t LinkedProgram(const char* vertex, const char* fragment);

// Reads RGBA8 pixels from the bound read framebuffer; rows bottom first.
std::vector<uint8_t> ReadPixels(int x, int y, int width, int height);
Rgba ReadPixel(int x, int y);
void ClearColor(float r, float g, float b, float a);
uint32_t GLErrorNow();
// The bound draw framebuffer and the viewport, as GL reports them now.
int BoundFramebuffer();
std::array<int, 4> CurrentViewport();

// Channel-wise comparison within a tolerance, for messages that show both colours.
::testing::AssertionResult ColorNear(const Rgba& actual, const Rgba& expected, int tolerance = 2);

class GLTestBase : public ::testing::Test {
 protected:
  explicit GLTestBase(GLVariant variant) : variant_(variant) {}
  void SetUp() override;
  void TearDown() override;
  EglContext& egl() { return *context_; }
  GLVariant variant() const { return variant_; }

 private:
  GLVariant variant_;
  std::unique_ptr<EglContext> context_;
};

// The samples that pass the depth and stencil tests while work() draws (one occlusion query).
uint64_t SamplesPassed(const std::function<void()>& work);

class GLTest : public GLTestBase {  // 3.3 compatibility
 protected:
  GLTest() : GLTestBase(GLVariant::Compat33) {}
};
class GLCoreTest : public GLTestBase {  // 3.3 core profile
 protected:
  GLCoreTest() : GLTestBase(GLVariant::Core33) {}
};
class GL21Test : public GLTestBase {  // 2.1; link the test with the GL21 main
 protected:
  GL21Test() : GLTestBase(GLVariant::GL21) {}
};

}  // namespace kelo::test
