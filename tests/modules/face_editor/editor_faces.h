// Faces for the face editor's tests: the photograph's stand-in face scaled into a frame, the same
// face made upright and symmetric, frames of them tracked through the AI wrapper, and a frame
// target holding a ramp (red = x / width) to read edits back from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "support/gl_test.h"
#include "tests/support/vkai_test_support.h"

namespace kelo::test {

inline std::string ScenarioPath() { return std::string(KELO_FIXTURES_DIR) + "/../../examples/scenarios/astronaut_face.json"; }

// The 75 landmarks of the photograph's face moved so that the face's box centre lands at (cx, cy)
// and scaled by s, in image pixels (y down).
inline std::vector<float> PhotoFace(float cx, float cy, float s) {
  std::ifstream in(ScenarioPath());
  const nlohmann::json doc = nlohmann::json::parse(in);
  const nlohmann::json& face = doc["frames"][0]["faces"][0];
  const std::vector<float> rect = face["rect"].get<std::vector<float>>();
  const float ox = (rect[0] + rect[2]) / 2, oy = (rect[1] + rect[3]) / 2;
  std::vector<float> p = face["landmarks"].get<std::vector<float>>();
  for (size_t i = 0; i < p.size(); i += 2) {
    p[i] = cx + (p[i] - ox) * s;
    p[i + 1] = cy + (p[i + 1] - oy) * s;
  }
  return p;
}

// Left-right partners of the 75 landmarks; points on the centre line are their own.
inline int Mirror(int k) {
  static const std::pair<int, int> pairs[] = {
      {15, 21}, {16, 22}, {17, 23}, {18, 24}, {19, 25}, {20, 26}, {27, 31}, {28, 32}, {29, 33}, {30, 34},
      {65, 72}, {66, 71}, {67, 70}, {68, 69}, {73, 74}, {35, 43}, {36, 42}, {37, 41}, {38, 40}, {44, 45},
      {46, 52}, {47, 51}, {48, 50}, {53, 57}, {54, 56}, {58, 60}, {61, 63}};
  if (k <= 14) return 14 - k;
  for (auto [a, b] : pairs) {
    if (k == a) return b;
    if (k == b) return a;
  }
  return k;
}

// The photograph's face turned upright and made exactly symmetric about x = cx, on whole pixels,
// so the face's axis is vertical and its cross line level.
inline std::vector<float> UprightFace(float cx, float cy, float s) {
  std::vector<float> p = PhotoFace(cx, cy, s);
  const float roll = std::atan2(p[2 * 74 + 1] - p[2 * 73 + 1], p[2 * 74] - p[2 * 73]);
  const float c = std::cos(-roll), sn = std::sin(-roll);
  for (size_t i = 0; i < p.size(); i += 2) {
    const float x = p[i] - cx, y = p[i + 1] - cy;
    p[i] = cx + x * c - y * sn;
    p[i + 1] = cy + x * sn + y * c;
  }
  std::vector<float> q(p.size());
  for (int k = 0; k < 75; ++k) {
    const int m = Mirror(k);
    const float dx = std::round(((p[2 * k] - cx) - (p[2 * m] - cx)) / 2);
    q[2 * k] = m == k ? cx : cx + dx;
    q[2 * k + 1] = std::round((p[2 * k + 1] + p[2 * m + 1]) / 2);
  }
  return q;
}

// A frame of these faces (landmarks in pixels of a width x height image) as the current AI result;
// the context's input and output sizes follow the frame.
inline void TrackFaces(const std::vector<std::vector<float>>& faces, int width, int height) {
  KeloContext& c = g_context;
  c.g_image_w = width;
  c.g_image_h = height;
  c.m_ai_width = width;
  c.m_ai_height = height;
  VkAIWrapper& w = VkAIWrapper::Instance();
  w.FrameContext() = VkAIFrameContext{};
  w.FrameContext().input_width = width;
  w.FrameContext().input_height = height;
  nlohmann::json list = nlohmann::json::array();
  for (size_t k = 0; k < faces.size(); ++k)
    list.push_back({{"rect", {0, 0, width, height}}, {"score", 0.9}, {"track_id", int(k) + 1}, {"landmarks", faces[k]}});
  std::vector<uint8_t> bundle = Bytes({{"kind", "face"}, {"frames", {{{"faces", list}}}}});
  w.AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
  ASSERT_TRUE(w.AIOnDemandCreateModel(int(VKAITYPE_FACEPROCESSOR), bundle));
  w.SetMaxFace(std::max<int>(1, int(faces.size())));
  static std::vector<uint8_t> pixels;
  pixels.assign(size_t(width) * size_t(height) * 4, 0);
  PipelineContext frame{};
  frame.ai_type = uint64_t(VKAITYPE_FACEPROCESSOR);
  frame.pixel_format = 1;
  frame.width = width;
  frame.height = height;
  frame.plane0 = pixels.data();
  frame.stride0 = width * 4;
  w.FrameContext().ai_type = frame.ai_type;
  ASSERT_NE(w.AIOnDemandInference(&frame), nullptr);
  ASSERT_EQ(w.GetFaceNumResult(), int(faces.size()));
}

inline void DropFaces() {
  VkAIWrapper& w = VkAIWrapper::Instance();
  w.AIOnDemandReleaseModel(int(VKAITYPE_FACEPROCESSOR));
  w.SetMaxFace(1);
  w.OnDeviceLost();
  w.ResetRunningStatus();
  w.FrameContext() = VkAIFrameContext{};
}

// Row y of the ramp: red x * 255 / (width - 1), green and blue 128 (so pure red and white are
// the overlays' own).
inline std::vector<uint8_t> Ramp(int width, int height) {
  std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &px[(size_t(y) * width + x) * 4];
      p[0] = uint8_t(x * 255 / (width - 1));
      p[1] = p[2] = 128;
      p[3] = 255;
    }
  return px;
}

// A render target of the context holding these pixels (row 0 first), bound and current.
inline GLRenderTarget* TargetWith(const std::string& name, int width, int height, const std::vector<uint8_t>& px) {
  std::shared_ptr<GLRenderTarget> t = g_context.CheckAndCreateRTT(name, width, height, 0, 0, false, GL_RGBA8);
  glBindTexture(GL_TEXTURE_2D, t->getTex());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  t->bind();
  glViewport(0, 0, width, height);
  return t.get();
}

inline int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

inline std::vector<uint8_t> TargetPixels(const std::string& name) {
  std::shared_ptr<GLRenderTarget> t = g_context.QueryRtt(name);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, t->getFBO());
  std::vector<uint8_t> px = ReadPixels(0, 0, t->width, t->height);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  return px;
}

}  // namespace kelo::test
