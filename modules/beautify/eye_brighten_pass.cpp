// Eye brightening on two eye rectangles: the caller's effect drawn over the boxes grown to 1.2
// times into the current target, then the boxes grown to 1.1 times copied from that target into
// the target whose texture is the frame's raw input, so both carry the brightened eyes.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/shader_text_check.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "script/duk_value.h"
#include "utils/count_limits.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using namespace kelo::beautify;

constexpr char kWho[] = "BeautifyImage::EyeBrightenPass";
constexpr char kForwardRole[] = "#eye_brighten_forward";
constexpr char kBackwardRole[] = "#eye_brighten_backward";
constexpr char kScriptForwardRole[] = "#eye_brighten_script_forward";
const std::string &kEbo = kelo::KeptText("g_eye_brighten_ebo"),
                  &kForwardVbo = kelo::KeptText("g_eye_brighten_vbo_forward"),
                  &kBackwardVbo = kelo::KeptText("g_eye_brighten_vbo_backward"),
                  &kScriptVbo = kelo::KeptText("g_eye_brighten_vbo");
// Maps the unit square to clip space and passes the same position on as the texture coordinate, so
// a fragment samples the source at the spot it is drawn to. For instance ps = (0.25, 0.5) lands at
// (-0.5, 0.0) and samples (0.25, 0.5).
const std::string& kVertex = kelo::KeptText("void main(){gl_Position = vec4(ps * 2.0 -1.0,1.0,1.0); st = ps;}");
const std::string& kCopyFragment = kelo::KeptText("void main(){ vec4 C = texture2D(tex,st);gl_FragColor = C;}");
const std::string &kAttribute = kelo::KeptText("ps"), &kSampler = kelo::KeptText("tex");
// Vertices 0 to 3 are the first eye's corners and 4 to 7 the second's; each box is two triangles
// sharing a diagonal. The twelve indices are the count DrawRects passes to Draw.
constexpr uint16_t kIndices[12] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
// Two boxes of xmin, ymin, xmax, ymax, in pixels of the w x h frame.
constexpr size_t kBoxValues = 8;

using Mesh = std::array<float, 16>;

// The two boxes grown by 2s about their centres, in frame-normalised units.
void EyeMesh(const std::vector<float>& boxes, double s, int w, int h, Mesh& out) {
  // These are divisors, and the loop below reads eight box values, so RunEyeBrighten checks the
  // frame size and the box count before it comes here.
  const float fw = float(w), fh = float(h);
  for (size_t b = 0; b < 2; ++b) {
    const float x0 = boxes[4 * b], y0 = boxes[4 * b + 1], x1 = boxes[4 * b + 2], y1 = boxes[4 * b + 3];
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // s multiplies the full side but gives half of the new one, hence the growth of 2s: a side of
    // 100 with s = 0.6 gives a half side of 60, so 120 in all.
    const float hx = float(double(x1 - x0) * s), hy = float(double(y1 - y0) * s);
    // The corners go round the box in the order kIndices expects. They are not clamped: a box near
    // the frame's edge may pass 0 or 1, and GL clips what falls outside the viewport.
    const float v[8] = {(cx - hx) / fw, (cy - hy) / fh, (cx + hx) / fw, (cy - hy) / fh,
                        (cx + hx) / fw, (cy + hy) / fh, (cx - hx) / fw, (cy + hy) / fh};
    for (size_t i = 0; i < 8; ++i) out[8 * b + i] = v[i];
  }
}

// Fills the named vertex buffer, making it on first use. The map entry is held by reference, so a
// new id is stored at once, and an id still 0 after creation is tried again on the next call. Mesh
// has a fixed size, so later updates fit the storage made at first.
uint32_t Buffer(const std::string& name, const Mesh& mesh) {
  uint32_t& vbo = g_context.m_vbos[name];
  if (vbo == 0)
    vbo = GLBuffer::createArrayBuffer(mesh.data(), sizeof(Mesh), GL_DYNAMIC_DRAW);
  else
    GLBuffer::updateArrayBuffer(vbo, 0, sizeof(Mesh), mesh.data());
  return vbo;
}

bool DrawRects(GLTechnique& t, GLRenderTarget& into, uint32_t source, uint32_t vbo, uint32_t ebo) {
  into.bind();
  // The mesh is in fractions of the frame, so the viewport has to span the whole target; one left
  // by another pass would shift and scale the boxes.
  glViewport(0, 0, into.width, into.height);
  t.SetTexture2D(kSampler, source);
  t.SetVertexPointer(kAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  t.SetIndexBuffer(ebo, nullptr, GL_UNSIGNED_SHORT);
  return t.Draw(vbo, GL_TRIANGLES, 12);
}

// The two forms differ in their uniform application, their meshes' scales and buffers, and the
// name of their effect technique.
struct EyeForm {
  const char* role;
  // Half-side factors for EyeMesh: 0.6 draws a box 1.2 times its size, 0.55 one 1.1 times.
  double forwardScale, backwardScale;
  // Held as references because RunEyeBrighten compares their addresses to learn whether both draws
  // share a buffer. The strings must outlive the form, which is static in both callers.
  const std::string& forwardVbo;
  const std::string& backwardVbo;
};

// Checks everything the draws depend on before touching GL state, then prepares techniques and
// meshes, and draws forward before backward. A false from the backward draw comes after the
// current target has already been changed.
template <typename ApplyUniforms>
bool RunEyeBrighten(const EyeForm& form, const std::string& source, const std::string& entry,
                    ApplyUniforms&& applyUniforms, const std::vector<float>& boxes, int w, int h) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "w:{},h:{}", w, h);
  // This must come before the logging below, which indexes all eight values.
  if (boxes.size() < kBoxValues) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: {} box values, {} needed", kWho, boxes.size(), kBoxValues);
    return false;
  }
  KLOGD(LOG_MODULE_KELO_BEAUTY, "xmin:{},ymin:{},xmax:{},ymax:{}", boxes[0], boxes[1], boxes[2], boxes[3]);
  KLOGD(LOG_MODULE_KELO_BEAUTY, "xmin2:{},ymin2:{},xmax2:{},ymax2:{}", boxes[4], boxes[5], boxes[6], boxes[7]);
  if (w <= 0 || h <= 0) {
    KLOGW(LOG_MODULE_KELO_BEAUTY, "{}: frame size {}x{} refused", kWho, w, h);
    return false;
  }
  GLRenderTarget* current = GLRenderTarget::CurRtt;
  if (!current || current->getFBO() == 0 || current->getTex() == 0) return false;
  const uint32_t input = RawInputTexture();
  KLOGD(LOG_MODULE_KELO_BEAUTY, "tex_input:{}", input);
  // Drawing back needs the render target that owns the input texture, not just the texture id.
  // find is used so that an unknown id adds no empty entry to the map.
  auto found = g_context.m_rtt_by_tex.find(input);
  GLRenderTarget* inputRtt = input != 0 && found != g_context.m_rtt_by_tex.end() ? found->second : nullptr;
  if (!inputRtt || inputRtt->getFBO() == 0) {
    KLOGE(LOG_MODULE_KELO_BEAUTY, "input_rtt nullptr");
    return false;
  }
  KLOGD(LOG_MODULE_KELO_BEAUTY, "input tex bind with RenderTarget:{}", inputRtt->GetName());
  BindingScope binding;
  DisableBlendAndDepth();

  // Being inside a template, this string and the two meshes below exist once per uniform type, so
  // the native and script forms do not share them.
  static auto& fragment = *new std::string();  // its storage serves every call
  // The effect text comes first because main calls into it. With entry "glow" the last statement
  // reads gl_FragColor = glow(st,C); so the effect must define a function of that name taking the
  // position and the sampled colour and giving a vec4.
  fragment.assign(source).append("void main(){ vec4 C = texture2D(tex,st);gl_FragColor = ").append(entry).append(
      "(st,C);}");
  GLTechnique& forward = PassTechnique(form.role, nullptr, kVertex, fragment, {"vec2 st"});
  GLTechnique& backward = PassTechnique(kBackwardRole, nullptr, kVertex, kCopyFragment, {"vec2 st"});

  static Mesh forwardMesh, backwardMesh;
  EyeMesh(boxes, form.forwardScale, w, h, forwardMesh);
  EyeMesh(boxes, form.backwardScale, w, h, backwardMesh);
  uint32_t& ebo = g_context.m_ebos[kEbo];
  if (ebo == 0) ebo = GLBuffer::createIndexBuffer(kIndices, sizeof(kIndices), GL_STATIC_DRAW);
  const uint32_t forwardVbo = Buffer(form.forwardVbo, forwardMesh);
  // Both buffers are filled before either draw, so two different meshes in one buffer would leave
  // the forward draw with the backward corners. Sharing is right only when the two scales are
  // equal, as in the script form.
  const uint32_t backwardVbo = &form.forwardVbo == &form.backwardVbo ? forwardVbo : Buffer(form.backwardVbo, backwardMesh);

  // Drawing into the input's own target reads it from a copy; the copy back is then not needed.
  const bool inPlace = current == inputRtt;
  // Sampling a texture while drawing into it is undefined in GL, so the source is settled before
  // the forward draw.
  const uint32_t sampled = UnaliasedInput(input, *current);
  // Read before the draw, so the report gets the state from before this attempt.
  const bool known = forward.createFailed;
  applyUniforms(forward);
  if (!DrawRects(forward, *current, sampled, forwardVbo, ebo)) {
    ReportFailedDraw(kWho, known);
    return false;
  }
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautifyImage::EyeBrightenPass forward draw prg:{}", forward.program);
  // The current target's texture now holds the brightened eyes. In the native form the copied box
  // lies inside the one just drawn, so the outer ring of the input stays as it was.
  if (!inPlace && !DrawRects(backward, *inputRtt, current->getTex(), backwardVbo, ebo)) {
    ReportFailedDraw(kWho, false);
    return false;
  }
  KLOGD(LOG_MODULE_KELO_BEAUTY, "BeautifyImage::EyeBrightenPass end");
  return true;
}

}  // namespace

bool BeautifyImage::EyeBrightenPassV2(const std::string& source, const std::string& entry,
                                      const FloatUniformMap& uniforms, const std::vector<float>& boxes, int w, int h) {
  KLOGD(LOG_MODULE_KELO_BEAUTY, "map_uniforms-size:{}", uniforms.size());
  static const EyeForm kNative{kForwardRole, 0.6, 0.55, kForwardVbo, kBackwardVbo};
  // The lambda may capture the map by reference because it is called before RunEyeBrighten
  // returns.
  return RunEyeBrighten(kNative, source, entry, [&](GLTechnique& t) { t.SetUniformMapV2(uniforms); }, boxes, w, h);
}

bool BeautifyImage::EyeBrightenPass(const std::string& source, const std::string& entry, const DukValue& uniforms,
                                    const DukValue& boxes, int w, int h) {
  // One mesh serves both draws of the script form.
  static const EyeForm kScript{kScriptForwardRole, 0.55, 0.55, kScriptVbo, kScriptVbo};
  // The texts are kept with the pass's technique: one too long for any build is refused first.
  kelo::NeedShaderTextLength(kWho, source);
  // The entry name is pasted into the fragment text too, so its length counts as well.
  kelo::NeedShaderTextLength(kWho, entry);
  // An undefined value means no uniforms and gives an empty map; otherwise kMaxProgramUniforms is
  // passed to the conversion as its limit.
  const std::map<std::string, DukValue> map =
      uniforms.is_undefined() ? std::map<std::string, DukValue>() : uniforms.asMap<DukValue>(kelo::kMaxProgramUniforms);
  return RunEyeBrighten(kScript, source, entry, [&](GLTechnique& t) { t.SetUniformMap(map); },
                        boxes.asVector<float>(), w, h);
}
