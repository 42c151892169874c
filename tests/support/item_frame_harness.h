// Stands in for the frame driver around the item passes: the frame target "g_rtt_context" at the
// frame size holding the input, the frame's script globals, the pass keys, then the non-face
// stage (video filters with mask 1, "RenderNonFace", video filters with mask 14) and a read-back
// of the current render target.
#pragma once

#include "script/script_realm.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "support/gl_test.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_render_target.h"
#include "script/item_script.h"
#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/global/passes/item_pass_keys.h"
#include "modules/global/passes/item_script_passes.h"
#include "modules/global/passes/video_filter_pass.h"

namespace kelo::test {

// A w x h RGBA gradient: red along x, green along y, blue along both.
inline std::vector<uint8_t> Gradient(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<uint8_t>((x + y) * 255 / (w + h - 2));
      p[3] = 255;
    }
  return px;
}

// Largest channel difference between two RGBA images of the same size.
inline int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  if (a == b) return 0;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

inline std::vector<uint8_t> Inverted(std::vector<uint8_t> px) {
  for (size_t i = 0; i < px.size(); i += 4)
    for (size_t c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>(255 - px[i + c]);
  return px;
}

class ItemFrameHarness {
 public:
  ItemFrameHarness(int w, int h) : w_(w), h_(h), input_(RgbaTexture(w, h, nullptr)) {}
  ~ItemFrameHarness() { glDeleteTextures(1, &input_); }
  ItemFrameHarness(const ItemFrameHarness&) = delete;
  ItemFrameHarness& operator=(const ItemFrameHarness&) = delete;

  void SetInput(const std::vector<uint8_t>& rgba) {
    input_pixels_ = rgba;
    glBindTexture(GL_TEXTURE_2D, input_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  void SetBgraCode(int code) { bgra_code_ = code; }

  // One frame of the non-face stage over the items; the current render target read back.
  std::vector<uint8_t> Render(const std::vector<int>& handles) {
    g_context.g_image_w = w_;
    g_context.g_image_h = h_;
    std::shared_ptr<GLRenderTarget> frame = g_context.CheckAndCreateRTT("g_rtt_context", w_, h_, 2, 0, false, GL_RGBA8);
    glBindTexture(GL_TEXTURE_2D, frame->getTex());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, input_pixels_.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    frame->bind();
    glViewport(0, 0, w_, h_);

    // The frame's globals, in every realm as the frame driver publishes them.
    duk_context* ctx = g_context.m_jscontext.get();
    kelo::ForEachRealm(ctx, [&](duk_context* realm) {
      kelo::PushRealmGlobal(ctx, "Vantelisk", realm);
      DukValue vantelisk = DukValue::take_from_stack(ctx, -1);
      ScriptSetInt(vantelisk, "m_texid_raw_input", static_cast<int>(input_));
      ScriptSetBool(vantelisk, "m_texid_raw_input_is_external", false);
      ScriptSetInt(vantelisk, "m_is_bgra", bgra_code_);
    });

    ActiveItems items;
    for (int handle : handles) {
      std::shared_ptr<CRawItem> item = g_context.ItemAt(handle);
      items.emplace_back(item.get(), g_context.ScriptOf(item.get()).get());
    }
    PassKeys keys;
    MakePassKeys(items, g_context.m_jscontext.New(), keys);
    std::vector<DukValue> frameObjects{MakeFrameObject(++frame_id_, w_, h_, 0, 0.f)};

    runVideoFilters(items, w_, h_, 1);
    DoRender(frameObjects, keys, items, nullptr, "RenderNonFace");
    runVideoFilters(items, w_, h_, 14);

    GLRenderTarget* current = GLRenderTarget::CurRtt;
    EXPECT_NE(current, nullptr);
    if (!current) return {};
    glBindFramebuffer(GL_FRAMEBUFFER, current->getFBO());
    std::vector<uint8_t> out(static_cast<size_t>(w_) * h_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return out;
  }

  const std::vector<uint8_t>& input() const { return input_pixels_; }

 private:
  int w_, h_;
  GLuint input_ = 0;
  std::vector<uint8_t> input_pixels_;
  int bgra_code_ = 0;
  int frame_id_ = 0;
};

// The process's one set-up (a GL context must be current for the first one), and the GL flags
// of the context now current.
inline void SetUpLibraryOnThisContext() {
  IS_GL_EXTENSION_INIT = false;
  IS_OPENGL_3 = false;
  UNUSE_UNIFORM_BUFFER = false;
  IS_CORE_PROFILE = false;
  ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  ASSERT_TRUE(InitOpenGL());
  initialGLExtentions();
}

// What a test leaves behind on the shared context: no items, no GL objects of a dead context.
inline void ReleaseLibraryGL() {
  g_context.DestroyAllItems();
  g_context.ReleaseGLResources();
  GLRenderTarget::CurRtt = nullptr;
}

// A GL test with the library set up on its context and released after each test.
class LibraryGLTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
};

}  // namespace kelo::test
