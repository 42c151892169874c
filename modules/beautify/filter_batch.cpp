/*
 * Turns filter draws into queued quads and issues them later in order. GeneralFilterPass finds or
 * builds the technique for the shader text, runs the caller's setup on it at once and stores the
 * quad already converted to clip space. FlushFilterPasses then lays all quads end to end in one
 * float array and draws each call from its own byte offset. Calls with the same shader and sampler
 * kind share one technique, so a uniform that differs between them has to be set in perCall: the
 * last setup to run has already replaced the earlier values by the time of the flush.
 */
#include "modules/beautify/filter_batch.h"

#include <cstdint>
#include <utility>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "modules/beautify/beautify_pass_support.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

constexpr uint32_t kTextureExternalOES = 0x8D65;
constexpr char kVertexBody[] = "void main(){gl_Position = vec4(xy1, 0.0, 1.0);st = xy0;}";
constexpr char kFragmentMain[] = "void main(){gl_FragColor = shader_main(tex,st);}";

// With a vertex buffer in use, GL reads an attribute pointer as a byte offset into that buffer,
// hence the cast.
const void* Offset(uint64_t bytes) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes)); }

}  // namespace

TFilterCall::TFilterCall(std::shared_ptr<GLTechnique> technique_, std::shared_ptr<GLRenderTarget> rtt_,
                         unsigned int texid_, int flags_, const std::array<float, 16>& vertices_)
    : technique(std::move(technique_)), rtt(std::move(rtt_)), texid(texid_), vertices(vertices_), flags(flags_) {}

namespace kelo::beautify {

std::shared_ptr<GLTechnique>& FilterTechnique(const char* prefix, const std::string& shader, const char* vertexBody,
                                              const char* fragmentMain) {
  bool created = false;
  // The key covers only prefix and shader. Callers that pass another vertexBody or fragmentMain
  // need another prefix, or they get the technique built from the first texts.
  std::shared_ptr<GLTechnique>& slot = TechniqueNamed(DigestName(prefix, shader), shader, &created);
  if (created) {
    slot->SetVarying("vec2 st");
    slot->SetVertexShader(vertexBody);
    // fragmentMain goes last because it calls shader_main, which GLSL wants declared before its
    // use.
    slot->SetFragmentShader(shader + fragmentMain);
  }
  return slot;
}

}  // namespace kelo::beautify

void GeneralFilterPass(std::vector<TFilterCall>& calls, int width, int height,
                       const std::shared_ptr<GLRenderTarget>& target, float x, float y, float w, float h,
                       unsigned int texture, float u, float v, float tw, float th, int flags, const FilterSetup& setup,
                       const std::string& shader) {
  if (!setup) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "GeneralFilterPass: no set-up step, nothing queued");
    return;
  }
  if (width < 1 || height < 1) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "GeneralFilterPass: size {}x{} refused", width, height);
    return;
  }
  // The sampler kind is part of the programme, so each kind has its own technique.
  const bool external = (flags & kFilterCallExternal) != 0;
  const std::shared_ptr<GLTechnique>& technique = kelo::beautify::FilterTechnique(
      external ? "filter_pass_external_" : "filter_pass_", shader, kVertexBody, kFragmentMain);
  setup(technique);
  const float W = float(width), H = float(height);
  // Maps pixels 0..W to -1..1: with W = 200, a = 50 gives 2 * 50 / 200 - 1 = -0.5.
  auto px = [W](float a) { return 2.f * a / W - 1.f; };
  auto py = [H](float a) { return 2.f * a / H - 1.f; };
  // The texture rectangle is divided by the target's width and height, not by the texture's own
  // size, so u, v, tw and th are in target pixels too.
  const std::array<float, 16> vertices = {
      px(x),      py(y),      px(x + w),      py(y),      px(x + w),      py(y + h),      px(x),      py(y + h),
      u / W,      v / H,      (u + tw) / W,   v / H,      (u + tw) / W,   (v + th) / H,   u / W,      (v + th) / H,
  };
  calls.emplace_back(technique, target, texture, flags, vertices);
}

bool FlushFilterPasses(std::vector<TFilterCall>& calls, int width, int height, const FilterPerCall& perCall) {
  if (calls.empty()) return true;
  if (!perCall) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "FlushFilterPasses: no per-call step, nothing drawn");
    return false;
  }
  static auto& floats = *new std::vector<float>();  // its storage serves every flush
  floats.clear();
  for (TFilterCall& call : calls) {
    // Taken before the append, so it marks the start of this quad: 16 floats are 64 bytes, and the
    // third call starts at byte 128.
    call.vbo_offset = floats.size() * sizeof(float);
    floats.insert(floats.end(), call.vertices.begin(), call.vertices.end());
  }
  const uint32_t vbo = GLBuffer::MakeSmallVBO(floats);
  static const std::string &kSampler = kelo::KeptText("tex"), &kExternalType = kelo::KeptText("samplerExternalOES");
  static const std::string& kExtension = kelo::KeptText("#extension GL_OES_EGL_image_external : require\n");
  bool all = true;
  for (const TFilterCall& call : calls) {
    if (!call.technique || !call.rtt) {
      KLOGE(LOG_MODULE_KELO_BEAUTY, "FlushFilterPasses: a call without technique or target skipped");
      all = false;
      continue;
    }
    call.rtt->bind();
    glViewport(0, 0, width, height);
    // perCall receives a copy, so it cannot change the queued call. It runs before the sampler is
    // set, so the call's own texid wins for "tex".
    perCall(call);
    GLTechnique& t = *call.technique;
    if (call.flags & kFilterCallExternal) {
      t.SetExtensions(kExtension);
      t.SetTexture(kSampler, kExternalType, kTextureExternalOES, call.texid);
    } else {
      t.SetTexture2D(kSampler, call.texid);
    }
    // Positions fill the first 8 floats of a quad and texture coordinates the next 8, hence the
    // extra 32 bytes for xy0.
    t.SetVertexPointer("xy1", 2, GL_FLOAT, GL_FALSE, 0, Offset(call.vbo_offset));
    t.SetVertexPointer("xy0", 2, GL_FLOAT, GL_FALSE, 0, Offset(call.vbo_offset + 8 * sizeof(float)));
    // Draw stands left of && so that an earlier failure does not keep later calls from drawing.
    all = t.Draw(vbo, GL_TRIANGLE_FAN, 4) && all;
  }
  return all;
}
