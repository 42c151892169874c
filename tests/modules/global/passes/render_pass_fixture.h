// A GL context with the context's script heap ("Vantelisk" and every module), the per-frame
// context fields back at their defaults, and textures of known texels for read-back.
#pragma once

#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_technique.h"
#include "core/kelo_context.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "modules/global/passes/image_filter_state.h"
#include "support/gl_test.h"
#include "tests/core/gl/gl_flags.h"
#include "tests/core/gl/technique_support.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {

// A w x h RGBA texture with nearest filtering; texel (x, y) at pixels[(y * w + x) * 4].
inline GLuint TexelTexture(int w, int h, const std::vector<uint8_t>& pixels) {
  return RgbaTexture(w, h, pixels.data());
}

// Texel (x, y) of the 4 x 4 pattern: distinct in every channel, so any move or swap shows.
inline Rgba PatternTexel(int x, int y) {
  return {uint8_t(40 + 50 * x), uint8_t(30 + 60 * y), uint8_t(200 - 10 * (x + 4 * y)), 255};
}

inline std::vector<uint8_t> PatternPixels() {
  std::vector<uint8_t> p;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (uint8_t c : PatternTexel(x, y)) p.push_back(c);
  return p;
}

template <class Base>
class RenderPassFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetGLFlags();
    LoadGL();
    ModulesHeap();
    ResetContext();
  }
  void TearDown() override {
    ResetContext();
    g_context.m_techniques.clear();
    g_context.ReleaseGLResources();
    g_context.DeletePendingGLObjects();
    GLTechniqueBase::ClearGLResource();
    Base::TearDown();
  }

  static void ResetContext() {
    KeloContext& c = g_context;
    ResetImageFilterShader();
    c.g_image_w = 4;
    c.g_image_h = 4;
    c.m_ar_rotation = 0;
    c.m_ar_flags = 0;
    c.m_mirror_flags = 0;
    c.m_rotation_mode = 0;
    c.m_enable_vwarp = 0.0;
    c.m_current_face = 0;
    c.m_frame_ai_type = 0;
    g_projection_flip_y = false;
    c.m_mask_warp_enabled = true;
    c.m_compose_after_last_face = false;
    c.m_has_pending_mask_tex = false;
    c.m_bg_seg_filter = BgSegFilterState();
    c.m_green_screen_filter = GreenScreenFilterState();
    c.m_skin_seg = SkinSegState();
    c.m_buf_mat = mat_s{};
    EvalOnModules("Vantelisk.m_is_bgra = 0; Vantelisk.m_texid_raw_input = 0; Vantelisk.m_input_rendered = 0;"
                  "Vantelisk.m_texid_raw_input_is_external = 0; Vantelisk.m_face_param = undefined;");
  }

  static void SetGlobal(const std::string& name, double value) {
    EvalOnModules("Vantelisk." + name + " = " + std::to_string(value) + ";");
  }

  // The bound framebuffer's pixels as rows of texels (y up), w x h.
  static std::vector<Rgba> Read(int w, int h) {
    std::vector<uint8_t> raw = ReadPixels(0, 0, w, h);
    std::vector<Rgba> out;
    for (size_t i = 0; i + 3 < raw.size(); i += 4) out.push_back({raw[i], raw[i + 1], raw[i + 2], raw[i + 3]});
    return out;
  }
};

}  // namespace kelo::test
