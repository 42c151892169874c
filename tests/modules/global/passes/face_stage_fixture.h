// The face-stage passes on the EGL context: stand-in faces tracked through the AI wrapper and
// turned into the frame's face objects (each tagged "id"), the frame targets the driver makes,
// a gradient raw input, item script objects, and natives that name the bound target and the raw
// input for call recorders ("Vantelisk.__target()", "Vantelisk.__raw()").
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/frame/face_object.h"
#include "core/gl/gl_render_target.h"
#include "script/item_script.h"
#include "modules/global/passes/face_chain_targets.h"
#include "modules/global/passes/render_pass_support.h"
#include "render_pass_fixture.h"
#include "support/item_frame_harness.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {

// The name of the target that owns the texture, "none" for 0 and "input" for any other.
inline std::string OwnerOf(uint32_t texture) {
  if (texture == 0) return "none";
  auto it = g_context.m_rtt_by_tex.find(texture);
  return it != g_context.m_rtt_by_tex.end() && it->second ? it->second->GetName() : "input";
}

inline int BoundTargetName(DukValue::jscontext ctx) {
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  std::string name;
  if (g_context.m_host_fbo != 0 && fbo == g_context.m_host_fbo)
    name = "host";
  else
    name = GLRenderTarget::CurRtt && GLRenderTarget::CurRtt->getFBO() == uint32_t(fbo) ? GLRenderTarget::CurRtt->GetName()
                                                                                      : "unknown";
  duk_push_string(ctx, name.c_str());
  return 1;
}

inline int RawInputName(DukValue::jscontext ctx) {
  duk_push_string(ctx, OwnerOf(RawInputTexture(VanteliskObject())).c_str());
  return 1;
}

class FaceStageTest : public RenderPassFixture<GLTest>, public WrapperHarness {
 protected:
  static constexpr int kW = 16, kH = 8;

  void SetUp() override {
    RenderPassFixture<GLTest>::SetUp();
    Start();
    KeloContext& c = g_context;
    c.g_image_w = kW;
    c.g_image_h = kH;
    c.m_host_fbo = 0;
    c.m_host_viewport = {0, 0, kW, kH};
    c.m_frame_flags = 0;
    c.m_input_rendered = false;
    c.m_filter_image2_rendered = false;
    c.SetRTTContext(kW, kH, 0, false);
    c.SetPingPongContext(kW, kH);
    input_pixels = Gradient(kW, kH);
    input = TexelTexture(kW, kH, input_pixels);
    DukValue vantelisk = VanteliskObject();
    vantelisk["__target"] = BoundTargetName;
    vantelisk["__raw"] = RawInputName;
    PointRawInputAt(vantelisk, input);
    EvalOnModules("var calls = [];");
    VKAITEST_ClearTrace();
  }
  void TearDown() override {
    items.clear();
    scripts.clear();
    faces.clear();
    glDeleteTextures(1, &input);
    g_context.m_host_fbo = 0;
    g_context.m_frame_flags = 0;
    EvalOnModules("calls = undefined; delete Vantelisk.__target; delete Vantelisk.__raw;");
    Stop();
    RenderPassFixture<GLTest>::TearDown();
  }

  // n stand-in faces at the given pose (the AR mesh's vertices per face in "armesh"), and an AR
  // mesh topology when dde is an object; the frame's face objects are rebuilt.
  // fov: the stand-in face model's field of view in degrees (its own default when 0), which the
  // inference hands to the AI wrapper's tracking camera.
  void TrackFaces(int n, const nlohmann::json& extra = nlohmann::json::object(),
                  const nlohmann::json& dde = nullptr, float fov = 0.f) {
    nlohmann::json list = nlohmann::json::array();
    for (int k = 0; k < n; ++k) {
      nlohmann::json face = {{"rect", {1, 1, 3, 2}},       {"score", 0.75},
                             {"track_id", 7 + k},          {"landmarks", Points(75)},
                             {"rotation", {0, 0, 0, 1}},   {"translation", {0, 0, 1000}},
                             {"expression", std::vector<float>(46, 0.f)}};
      face.update(extra);
      list.push_back(face);
    }
    nlohmann::json bundle = {{"kind", "face"}, {"frames", {{{"faces", list}}}}};
    if (dde.is_object()) bundle["dde"] = dde;
    if (fov > 0.f) bundle["fov"] = fov;
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes(bundle);
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    w.SetMaxFace(std::max(n, 1));
    ASSERT_NE(Infer(uint64_t(VKAITYPE_FACEPROCESSOR)), nullptr);
    ASSERT_EQ(w.IsTrackDataValid(), n);
    faces.clear();
    std::vector<int> indices;
    SetFaceParamsFromFaceProcessor(1, kW, kH, faces, indices);
    ASSERT_EQ(faces.size(), size_t(n));
    for (int k = 0; k < n; ++k) ScriptSetInt(faces[size_t(k)], "id", k);
  }

  // An item from the text of its script object.
  void AddItem(const std::string& object) {
    scripts.push_back(EvalOnModules("(" + object + ")"));
    ASSERT_TRUE(scripts.back().is_object()) << object;
    items.emplace_back(nullptr, &scripts.back());
  }

  // The input pixels written into the frame target, which then serves as the raw input: the case
  // of a pass that reads the target it also draws into.
  void UseFrameTargetAsInput() {
    GLRenderTarget* frame = g_context.m_rtts.at("g_rtt_context").get();
    glBindTexture(GL_TEXTURE_2D, frame->getTex());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, input_pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    PointRawInputAt(VanteliskObject(), frame->getTex());
  }

  static std::string Calls() { return EvalOnModules("calls.join(',')").as_string(); }
  static std::vector<uint8_t> Pixels(const std::string& target) {
    GLRenderTarget* t = g_context.m_rtts.at(target).get();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, t->getFBO());
    std::vector<uint8_t> px = ReadPixels(0, 0, t->width, t->height);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return px;
  }
  static std::string RawInput() { return OwnerOf(RawInputTexture(VanteliskObject())); }

  GLuint input = 0;
  std::vector<uint8_t> input_pixels;
  std::vector<DukValue> faces;
  std::deque<DukValue> scripts;
  ActiveItems items;
};

}  // namespace kelo::test
