// The native makeup layer passes: one layer mesh drawn with the item's shaders over the frame,
// alternating between "g_rtt_context5" and the makeup frame target, or into an off-screen target
// of its own for the occlusion and copy passes; the left-and-right forms carry a third value per
// vertex and two side weights, the eyelash forms draw over a full copy of the frame.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "modules/webgl/ngl_namespaces.h"
#include "utils/kept_key.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

// The first text labels the timer and the second goes into log lines; after them come the position
// values per vertex, whether the frame is copied first, and whether off-screen names are looked
// up. Members left out of the braces keep their declared defaults, or zero.
constexpr LayerForm kLeftRight = {"MakeupFilterPassKELO_NativeWithLeftAndRight",
                                  "MakeupFilterPassKELO_NativeWithLeftAndRight", 3, false, false};
// The timer label is that of the base pass while log lines carry the eyelash name, so timings of
// this form and of kBaseLayer bear the same label.
constexpr LayerForm kEyelash = {"MakeupFilterPassKELO_Native", "MakeupFilterPassKELO_NativeEyelash", 2, true, false};
constexpr LayerForm kLeftRightEyelash = {"MakeupFilterPassKELO_NativeWithLeftAndRightEyelash",
                                         "MakeupFilterPassKELO_NativeWithLeftAndRightEyelash", 3, true, false};

// The off-screen passes: their target and its scale of the frame size.
struct Offscreen {
  const char* pass;
  const char* target;
  // Multiplied with the frame size and cut to whole pixels: at 0.5, a 721 by 1280 frame gives a
  // 360 by 640 target.
  float scale;
};
constexpr Offscreen kOffscreen[] = {{"occu_pass", "fbo_occu_pass", 0.5f}, {"copy_pass", "fbo_copy_pass", 1.0f}};

// Compares the whole name and returns a pointer into the constant table, so the result stays valid
// and needs no release. Null is the normal answer for an ordinary layer and sends NativeLayerPass
// to one of the two frame targets.
const Offscreen* OffscreenOf(const std::string& bufferName) {
  for (const Offscreen& o : kOffscreen)
    if (bufferName == o.pass) return &o;
  return nullptr;
}

// The unit square twice (corners (1,1), (1,0), (0,0), (0,1)), and its two triangles.
constexpr float kEyelashQuad[16] = {1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1};
// Triangles (1,1), (1,0), (0,1) and (1,0), (0,0), (0,1) share a diagonal and together cover the
// whole square.
constexpr int kEyelashQuadIndices[6] = {0, 1, 3, 1, 2, 3};
// The position doubles as the texture coordinate and is stretched to clip space: (1,0) samples at
// u = 1, v = 0 and lands at (1,-1).
const std::string& kEyelashVertex = kelo::KeptText("void main(){stf = Ps;gl_Position=vec4(Ps*2.0-1.0,1.0,1.0);}");
const std::string& kEyelashFragment =
    kelo::KeptText("void main(){\n        gl_FragColor = texture2D(tex,stf); \n    }");
const std::string &kEyelashVbo = kelo::KeptText("eyelash_norm_vbo"), &kEyelashEbo = kelo::KeptText("eyelash_norm_ebo");
const std::string &kVaryings2 = kelo::KeptText("vec2 stf;\nvec2 uv;"),
                  &kVaryings3 = kelo::KeptText("vec2 stf;\nvec2 uv;\nfloat lar;");

// Copies the source over the whole destination through the normalised eyelash quad.
void DrawFrameCopy(uint32_t source) {
  // The destination has to be bound before the call, and source must not be its own texture, since
  // GL leaves sampling a texture while drawing into it undefined.
  const uint32_t vbo = NamedBuffer(g_context.m_vbos, kEyelashVbo, kEyelashQuad, sizeof kEyelashQuad);
  const uint32_t ebo =
      NamedBuffer(g_context.m_ebos, kEyelashEbo, kEyelashQuadIndices, sizeof kEyelashQuadIndices);
  GLTechnique& copy = KeyedTechnique("eyelash_norm_shader", kEyelashVertex, kEyelashFragment);
  copy.SetVertexShader(kEyelashVertex);
  copy.SetFragmentShader(kEyelashFragment);
  copy.SetVarying("vec2 stf;");
  copy.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 0, nullptr);
  copy.SetTexture2D("tex", source);
  copy.SetIndexBuffer(ebo, nullptr, GL_UNSIGNED_INT);
  copy.Draw(vbo, GL_TRIANGLES, 6);
}

}  // namespace

namespace kelo::makeup {

// The only form defined here whose buffer name can select an off-screen target; with the others, a
// layer named "copy_pass" is still drawn into a frame target.
const LayerForm kBaseLayer = {"MakeupFilterPassKELO_Native", "MakeupFilterPassKELO_Native", 2, false, true};

// Checks shaders, mesh and frame targets before binding anything, so a layer refused there leaves
// the alternation where it was. Then it uploads the mesh, sets the inputs, picks source and target
// from what is currently bound, and draws. The vertices hold all positions first and all texture
// coordinates after them, not interleaved.
void NativeLayerPass(const LayerForm& form, const std::string& vertexShader, const std::string& fragmentShader,
                     const std::map<std::string, uniform_native>& uniforms, const std::vector<float>& vertices,
                     const std::vector<int>& indices, const std::string& bufferName, float leftIntensity,
                     float rightIntensity) {
  // A form without a name runs untimed; a timer that is made lives to the end of the function and
  // so covers the early returns too.
  std::optional<PassTimer> timer;
  if (form.name) timer.emplace(form.name);
  LayerStateOff();
  if (!ShadersGiven(form.logName, vertexShader, fragmentShader)) return;
  // Two position values give 4 floats per vertex, three give 5. The remainder test below also
  // protects the texture coordinate offset, which is a fraction of the total size and exact only
  // for whole vertices.
  const size_t floatsPerVertex = size_t(form.positionComponents) + 2;
  if (vertices.size() % floatsPerVertex != 0) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} vertex values are not whole vertices of {}; layer \"{}\" skipped",
          form.logName, vertices.size(), floatsPerVertex, bufferName);
    return;
  }
  if (!IndicesInside(indices, vertices.size() / floatsPerVertex, form.logName)) return;

  CMakeup& makeup = *CMakeup::Instance();
  const Offscreen* offscreen = form.offscreenNames ? OffscreenOf(bufferName) : nullptr;
  const std::shared_ptr<GLRenderTarget> scratch = g_context.QueryRtt(kContext5);
  // Fetched for the pointer comparison alone: if nothing is registered, null differs from a set
  // m_frameRtt and the layer is refused. Off-screen passes skip that comparison because they do
  // not draw into the frame target, but they still need scratch, whose texture they sample.
  const std::shared_ptr<GLRenderTarget> work = g_context.QueryRtt(kContext9);
  // The frame target is only trusted while it is the registered working target.
  if (!scratch || scratch->getFBO() == 0 || (!offscreen && (!makeup.m_frameRtt || makeup.m_frameRtt != work.get()))) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the makeup frame targets are not ready; layer \"{}\" skipped", form.logName,
          bufferName);
    return;
  }

  // Must stay in step with the SetVarying calls further down, which declare "lar" for three
  // position values and leave it out for two.
  const std::string& varyings = form.positionComponents == 3 ? kVaryings3 : kVaryings2;
  GLTechnique& technique = KeyedTechnique("makeup_layer", varyings, vertexShader, &fragmentShader);
  technique.SetFragmentShader(fragmentShader);

  const size_t vertexBytes = vertices.size() * sizeof(float), indexBytes = indices.size() * sizeof(int);
  // Under the names the item gives, in its own namespace: no library buffer, and no other item's.
  const webgl::Namespace own = webgl::CallerNamespace();
  const uint32_t vbo = NamedBuffer(own.vbos, bufferName, vertices.data(), vertexBytes);
  const uint32_t ebo = form.indexBufferName ? NamedBuffer(own.ebos, form.indexBufferName, indices.data(), indexBytes)
                                            : NamedBuffer(own.ebos, bufferName, indices.data(), indexBytes);
  // Runs on every call after the lookups, so the draw gets this call's mesh whatever the named
  // buffers held before.
  UploadGrowing(vbo, vertices.data(), vertexBytes);
  UploadGrowing(ebo, indices.data(), indexBytes);

  technique.SetVarying("vec2 stf;");
  technique.SetVarying("vec2 uv;");
  if (form.positionComponents == 3) technique.SetVarying("float lar;");
  // Four vertices with three position values are 20 floats or 80 bytes, so the coordinates start
  // at 3 * 80 / 5 = 48, after 4 positions of 12 bytes. With two values they are 64 bytes and start
  // halfway, at 32.
  const size_t uvOffset = form.positionComponents == 3 ? 3 * vertexBytes / 5 : vertexBytes / 2;
  technique.SetVertexPointer("Ps", form.positionComponents, GL_FLOAT, 0, 4 * form.positionComponents, nullptr);
  technique.SetVertexPointer("UV", 2, GL_FLOAT, 0, 8, reinterpret_cast<const void*>(uvOffset));
  technique.SetVertexShader(vertexShader);
  SetFrameOrientation(technique, form.orientation);
  if (form.positionComponents == 3) {
    technique.SetUniform("leftIntensity", leftIntensity);
    technique.SetUniform("rightIntensity", rightIntensity);
  }
  // Applied after the orientation and the side weights, so an entry of the same name is set later
  // than those.
  technique.SetUniformMap_Native(uniforms);

  // Right for an off-screen pass and for a draw into the frame target. Only drawing into scratch
  // switches the source, so the draw does not sample the texture it writes.
  uint32_t source = scratch->getTex();
  // Filled for off-screen passes alone, because the next layer reads CurRtt to choose its
  // direction and must not find their target there. Being a local, it also ends on the early
  // return below.
  std::optional<BindingSave> saved;
  std::shared_ptr<GLRenderTarget> target;
  if (offscreen) {
    saved.emplace();
    const int w = int(float(FrameWidth()) * offscreen->scale), h = int(float(FrameHeight()) * offscreen->scale);
    target = g_context.CheckAndCreateRTT(offscreen->target, w, h, 2, 0, false, GL_RGBA8);
    if (!target || target->getFBO() == 0) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: no target \"{}\" of {}x{}; layer skipped", form.logName, offscreen->target, w, h);
      return;
    }
    target->bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, w, h);
  } else if (GLRenderTarget::CurRtt == scratch.get()) {
    // Scratch is bound, so it holds the latest result and this layer goes to the frame target.
    // That target stays bound afterwards, which sends the next layer back into scratch.
    makeup.m_frameRtt->bind();
  } else {
    scratch->bind();
    source = makeup.m_frameRtt->getTex();
  }
  // The alternating targets are not cleared here, so pixels outside the mesh would keep older
  // content; copying the source first gives the eyelash mesh the current frame to lie on.
  if (form.overCopy) DrawFrameCopy(source);

  technique.SetTexture2D("tex", source);
  // Without indices just the mesh draw is left out; the target switch and the clear or copy above
  // have already taken place.
  if (!indices.empty()) {
    technique.SetIndexBuffer(ebo, nullptr, GL_UNSIGNED_INT);
    technique.Draw(vbo, GL_TRIANGLES, int32_t(indices.size()));
  }
  saved.reset();
  if (form.flush) glFlush();
}

}  // namespace kelo::makeup

// The unnamed int and the last vector are ignored. The two zero weights are never uploaded, since
// this form has two position values per vertex.
void CMakeup::MakeupFilterPassKELO_Native(const std::string& vertexShader, const std::string& fragmentShader,
                                          const std::map<std::string, uniform_native>& uniforms,
                                          const std::vector<float>& vertices, const std::vector<int>& indices, int,
                                          const std::string& bufferName, const std::vector<float>&) {
  NativeLayerPass(kBaseLayer, vertexShader, fragmentShader, uniforms, vertices, indices, bufferName, 0, 0);
}

void CMakeup::MakeupFilterPassKELO_NativeWithLeftAndRight(const std::string& vertexShader,
                                                          const std::string& fragmentShader,
                                                          std::map<std::string, uniform_native> uniforms,
                                                          std::vector<float> vertices, std::vector<int> indices, int,
                                                          const std::string& bufferName, float leftIntensity,
                                                          float rightIntensity, std::vector<float>) {
  NativeLayerPass(kLeftRight, vertexShader, fragmentShader, uniforms, vertices, indices, bufferName, leftIntensity,
                  rightIntensity);
}

void CMakeup::MakeupFilterPassKELO_NativeEyelash(const std::string& vertexShader, const std::string& fragmentShader,
                                                 std::map<std::string, uniform_native> uniforms,
                                                 std::vector<float> vertices, std::vector<int> indices, int,
                                                 const std::string& bufferName, std::vector<float>) {
  NativeLayerPass(kEyelash, vertexShader, fragmentShader, uniforms, vertices, indices, bufferName, 0, 0);
}

void CMakeup::MakeupFilterPassKELO_NativeWithLeftAndRightEyelash(
    const std::string& vertexShader, const std::string& fragmentShader, std::map<std::string, uniform_native> uniforms,
    std::vector<float> vertices, std::vector<int> indices, int, const std::string& bufferName, float leftIntensity,
    float rightIntensity, std::vector<float>) {
  NativeLayerPass(kLeftRightEyelash, vertexShader, fragmentShader, uniforms, vertices, indices, bufferName,
                  leftIntensity, rightIntensity);
}
