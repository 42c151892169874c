// The context's frame targets, the texture copy every frame conversion draws with, and the
// pixel-pack buffer pair of the read-back ring.
#include <glm/glm.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_blit_copy.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_render_target_cache.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/kelo_context.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

const std::string& kMainTarget = kelo::KeptText("g_rtt_context");
const std::string& kPing = kelo::KeptText("g_rtt_context2");
const std::string& kPong = kelo::KeptText("g_rtt_context3");
const std::string& kInternalTarget = kelo::KeptText("g_rtt_context_internal");
const std::string& kNV21Target = kelo::KeptText("g_rtt_nv21");
const std::string& kCopyTechnique = kelo::KeptText("m_copytex_tech");

// Desktop GL has no external-image sampler, so an external texture is sampled as a 2D one.
const char kCopyFragment[] =
    "void main(){\n"
    "  vec2 uv = st;\n"
    "  if (copy_flags.w > 0.5) {\n"
    "    uv = (copy_mat * vec4(st - 0.5, 0.0, 1.0)).xy + 0.5;\n"
    "  } else {\n"
    "    if (copy_flags.x > 0.5) uv.x = 1.0 - uv.x;\n"
    "    if (copy_flags.y > 0.5) uv.y = 1.0 - uv.y;\n"
    "  }\n"
    "  vec4 c = texture2D(tex, uv);\n"
    "  gl_FragColor = copy_flags.z > 0.5 ? c.bgra : c;\n"
    "}\n";

const std::string& kCameraTechnique = kelo::KeptText("m_renderinputcameraimage_tech");

// The camera image: straight, or through the texture matrix (cam_flags.x), red and blue swapped
// (SWAP_RB) and made linear (TO_LINEAR) by variant.
const char kCameraFragment[] =
    "void main(){\n"
    "  vec2 uv = cam_flags.x > 0.5 ? (cam_mat * vec4(st - 0.5, 0.0, 1.0)).xy + 0.5 : st;\n"
    "  vec4 c = texture2D(tex, uv);\n"
    "#ifdef SWAP_RB\n"
    "  c = c.bgra;\n"
    "#endif\n"
    "#ifdef TO_LINEAR\n"
    "  c.rgb = pow(c.rgb, vec3(2.2));\n"
    "#endif\n"
    "  gl_FragColor = c;\n"
    "}\n";

bool SizeOk(const char* who, int width, int height) {
  if (width > 0 && height > 0) return true;
  KLOGE(LOG_MODULE_PIPE, "{}: illegal size {}x{}", who, width, height);
  return false;
}

// Depth, stencil and blending off for a full-target copy, put back when it ends. Only what is on
// is touched, so GL ends as it was found (and the state cache stays true).
class CopyStateScope {
 public:
  explicit CopyStateScope(bool keep_stencil = false)
      : depth_(glIsEnabled(GL_DEPTH_TEST)),
        stencil_(!keep_stencil && glIsEnabled(GL_STENCIL_TEST)),
        blend_(glIsEnabled(GL_BLEND)) {
    if (depth_) glDisable(GL_DEPTH_TEST);
    if (stencil_) glDisable(GL_STENCIL_TEST);
    if (blend_) glDisable(GL_BLEND);
  }
  ~CopyStateScope() {
    if (depth_) glEnable(GL_DEPTH_TEST);
    if (stencil_) glEnable(GL_STENCIL_TEST);
    if (blend_) glEnable(GL_BLEND);
  }
  CopyStateScope(const CopyStateScope&) = delete;
  CopyStateScope& operator=(const CopyStateScope&) = delete;

 private:
  GLboolean depth_, stencil_, blend_;
};

// A straight copy of a texture into the whole bound target as a blit, where that writes what the
// copy draw would: the texture is another target's of the same format, or the uploaded input.
bool BlitInPlaceOfCopy(KeloContext& c, uint32_t texture) {
  const GLRenderTarget* to = GLRenderTarget::CurRtt;
  if (!to || to->getFBO() == 0 || to->samples != 0 || glIsEnabled(GL_CULL_FACE)) return false;
  auto owner = c.m_rtt_by_tex.find(texture);
  if (owner != c.m_rtt_by_tex.end() && owner->second) {
    const GLRenderTarget& from = *owner->second;
    return &from != to && from.format == to->format && from.samples == 0 && kelo::BlitInPlaceOfCopyDraw(from, *to);
  }
  return texture == c.m_rgba_input_tex &&
         kelo::BlitTextureInPlaceOfCopyDraw(texture, c.m_rgba_input_w, c.m_rgba_input_h, *to, c.m_copy_read_fbo);
}

}  // namespace

std::shared_ptr<GLRenderTarget> KeloContext::QueryRtt(const std::string& name) const {
  auto it = m_rtts.find(name);
  return it == m_rtts.end() ? nullptr : it->second;
}

std::shared_ptr<GLRenderTarget> KeloContext::SetRTTContext(int width, int height, int samples, bool multisampleEXT) {
  if (!SizeOk("SetRTTContext", width, height)) return nullptr;
  // A host render target under this name (output format 10) owns nothing to resize.
  std::shared_ptr<GLRenderTarget> current = QueryRtt(kMainTarget);
  if (current && dynamic_cast<GLRenderTargetOutter*>(current.get())) return current;
  return CheckAndCreateRTT(kMainTarget, width, height, RTT_FLAG_DEPTH, samples, multisampleEXT, GL_RGBA8);
}

void KeloContext::SetPingPongContext(int width, int height) {
  if (!SizeOk("SetPingPongContext", width, height)) return;
  CheckAndCreateRTT(kPing, width, height, RTT_FLAG_DEPTH, 0, false, GL_RGBA8);
  CheckAndCreateRTT(kPong, width, height, RTT_FLAG_DEPTH, 0, false, GL_RGBA8);
}

std::shared_ptr<GLRenderTarget> KeloContext::SetInternalInputContext(int width, int height) {
  if (!SizeOk("SetInternalInputContext", width, height)) return nullptr;
  return CheckAndCreateRTT(kInternalTarget, width, height, 0, 0, false, GL_RGBA8);
}

std::shared_ptr<GLRenderTarget> KeloContext::SetNV21Context(int width, int height) {
  if (!SizeOk("SetNV21Context", width, height)) return nullptr;
  return CheckAndCreateRTT(kNV21Target, (width + 3) / 4, height + (height + 1) / 2, RTT_FLAG_DEPTH, 0, false,
                           GL_RGBA8);
}

void KeloContext::SetASYNCPipeLineContext(int width, int height, int count) {
  static const auto& kSlots = *new std::array<std::string, 2>{"g_rtt_async_context_0", "g_rtt_async_context_1"};
  if (count < 1 || !SizeOk("SetASYNCPipeLineContext", width, height)) return;
  for (int i = 0; i < count; ++i) {
    if (i < 2)
      CheckAndCreateRTT(kSlots[i], width, height, 0, 0, false, GL_RGBA8);
    else
      CheckAndCreateRTT("g_rtt_async_context_" + std::to_string(i), width, height, 0, 0, false, GL_RGBA8);
  }
}

void KeloContext::CopyTex(uint32_t texture, int external, int flips, int swap) {
  static const auto& kOff = *new mat_s();
  CopyTex(texture, external, flips, swap, kOff);
}

void KeloContext::CopyTex(uint32_t texture, int /*external*/, int flips, int swap, const mat_s& state) {
  const std::shared_ptr<GLTechnique>& tech = kelo::TechniqueNamed(m_techniques, kCopyTechnique, {kCopyFragment}, [] {
    auto made = std::make_shared<GLTechnique>();
    made->SetFragmentShader(kCopyFragment);
    return made;
  });
  kelo::PayOwedDraw();
  CopyStateScope scope;
  const bool useMatrix = state.enabled != 0;
  if (!useMatrix && (flips & 12) == 0 && swap == 0 && BlitInPlaceOfCopy(*this, texture)) return;
  tech->SetTexture2D("tex", texture);
  tech->SetUniform("copy_flags", glm::vec4(!useMatrix && (flips & 4) ? 1.f : 0.f,
                                           !useMatrix && (flips & 8) ? 1.f : 0.f, swap ? 1.f : 0.f,
                                           useMatrix ? 1.f : 0.f));
  tech->SetUniform("copy_mat", state.matrix);
  tech->DrawScreenQuad(true);
}

void KeloContext::RenderInputCameraImage(uint32_t texture, int external, int variant, bool to_linear,
                                         bool stencil_tested) {
  // Desktop GL samples an external texture as a 2D one, so that variant shares the 2D program.
  (void)external;
  const bool swap = variant == 1 || variant == 2;
  static const auto& kKeys = *new std::array<std::string, 4>{
      kCameraTechnique, kCameraTechnique + "_1", kCameraTechnique + "_to_linear", kCameraTechnique + "_1_to_linear"};
  // Its text follows from its key.
  const std::string& key = kKeys[(swap ? 1 : 0) + (to_linear ? 2 : 0)];
  const std::shared_ptr<GLTechnique>& tech = kelo::LibraryTechniqueUnder(m_techniques, key, key, [swap, to_linear] {
    auto made = std::make_shared<GLTechnique>();
    std::string defines;
    if (swap) defines += "#define SWAP_RB\n";
    if (to_linear) defines += "#define TO_LINEAR\n";
    made->SetFragmentShader(defines + kCameraFragment);
    return made;
  });
  CopyStateScope scope(stencil_tested);
  const bool throughMatrix = m_tex_mat.enabled != 0 && m_tex_mat.flag == 0;
  tech->SetTexture2D("tex", texture);
  tech->SetUniform("cam_flags", glm::vec4(throughMatrix ? 1.f : 0.f, 0.f, 0.f, 0.f));
  tech->SetUniform("cam_mat", m_tex_mat.matrix);
  tech->DrawScreenQuad(true);
}

std::shared_ptr<TDetectorInputImage> KeloContext::GetTDetecInputImage() {
  if (!m_tdetector_input) m_tdetector_input = std::make_shared<TDetectorInputImage>(TDetectorInputImage{});
  return m_tdetector_input;
}

void KeloContext::create_bgra_buffer_pbo(int size) {
  if (size <= 0) return;
  if (m_bgra_pbos[0] != 0 && m_bgra_pbo_size == size) return;
  if (m_bgra_pbos[0] != 0) glDeleteBuffers(2, m_bgra_pbos.data());
  glGenBuffers(2, m_bgra_pbos.data());
  for (uint32_t pbo : m_bgra_pbos) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
    glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  m_bgra_pbo_size = size;
  m_pbo_filled = false;
}
