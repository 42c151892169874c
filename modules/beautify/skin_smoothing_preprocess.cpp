// Skin smoothing by a caller's filter (in practice a blur) of the raw input at a reduced size:
// one batched draw into "g_blur_context1", or two direct draws ending in "g_blur_context2". The
// target drawn last is published as the frame's beautified texture once its draw succeeded.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "modules/beautify/beautify_image.h"
#include "modules/beautify/beautify_pass_support.h"
#include "modules/beautify/filter_batch.h"
#include "modules/global/passes/image_filter_state.h"
#include "script/duk_value.h"
#include "utils/kept_key.h"

namespace {

using namespace kelo::beautify;

// These names are looked up as references to kept strings, so a frame's draws pass them on without
// building a std::string each time.
const std::string& kBlur1 = kelo::KeptText("g_blur_context1");
const std::string& kBlur2 = kelo::KeptText("g_blur_context2");
const std::string& kScaleKey = kelo::KeptText("blur_input_scale");
const std::string& kRatioKey = kelo::KeptText("image_ratio_to_std_size");
const std::string& kSizeInv = kelo::KeptText("sizeInv");
const std::string& kPsizeScale = kelo::KeptText("psize_scale");

constexpr uint32_t kTextureExternalOES = 0x8D65;
constexpr char kVertexBody[] = "void main(){gl_Position=vec4(xy1, 0.0, 1.0);st=xy0;}";
constexpr char kFragmentMain[] = "void main(){gl_FragColor=shader_main(tex,st);}";

// The scaled size: single-precision product, truncated toward zero.
int Scaled(int size, float scale) { return TruncatedSize(double(float(size) * scale)); }

// An empty list counts as absent, so front() is never reached on an empty vector: a
// "blur_input_scale" entry with no values gives the default, just as a missing key does.
float FirstOr(const BeautifyImage::FloatUniformMap& map, const std::string& key, float missing) {
  auto it = map.find(key);
  return it == map.end() || it->second.empty() ? missing : it->second.front();
}

float PropertyOr(const DukValue& object, const char* key, float missing) {
  float value = missing;
  ReadProperty(object, key, [&](duk_context* c) {
    if (!duk_is_null_or_undefined(c, -1)) value = float(duk_to_number(c, -1));
  });
  return value;
}

// Callers pass the full input size, not the reduced one. For 720x1280 at scale 0.5 the target is
// 360x640, yet sizeInv is (1/720, 1/1280), so a shader's texel steps are those of the input.
void SetFilterUniforms(GLTechnique& t, int width, int height, float ratio) {
  t.SetUniform(kSizeInv, glm::vec2(1.f / float(width), 1.f / float(height)));
  t.SetUniform(kRatioKey, ratio);
}

// The one recorded and flushed draw of the single-draw operations.
void SingleDraw(const char* who, int width, int height, const std::string& shader, float scale, float ratio) {
  if (!SizeAllowed(who, width, height)) return;
  // With 721x1281 and scale 0.5 the products 360.5 and 640.5 truncate to 360x640. The reduced size
  // is checked too, because the scale is the caller's and an allowed frame size says nothing about
  // the scaled one.
  const int w = Scaled(width, scale), h = Scaled(height, scale);
  if (!SizeAllowed(who, w, h)) return;
  BindingScope binding;
  const uint32_t input = RawInputTexture();
  const int external = RawInputIsExternal();
  if (!EnsureFrameTargets(width, height)) return;
  std::shared_ptr<GLRenderTarget> target = WorkingTarget(kBlur1, w, h);
  if (!target) return;
  // GL leaves sampling a texture undefined while it is attached to the target being drawn, so a 2D
  // input is first passed through UnaliasedInput with that target. An external input is used as it
  // is.
  const uint32_t texture = external ? input : UnaliasedInput(input, *target);

  // Every call shares this vector, so a call may not start while another is still using it. The
  // clear at entry also covers an earlier call that left through an exception.
  static auto& batch = *new std::vector<TFilterCall>();  // one call's batch; its storage is kept
  batch.clear();
  const float fw = float(w), fh = float(h);
  // The lambda captures its three numbers by value and receives the technique as an argument, so
  // it stays valid whenever the batch runs it.
  GeneralFilterPass(
      batch, w, h, target, 0.f, 0.f, fw, fh, texture, 0.f, 0.f, fw, fh, external ? kFilterCallExternal : 0,
      [width, height, ratio](const std::shared_ptr<GLTechnique>& t) { SetFilterUniforms(*t, width, height, ratio); },
      shader);
  DisableBlendAndDepth();
  // Read before the flush, so it tells whether the technique had already failed before this draw.
  // An empty batch has no front() to ask; it counts as not drawn and not known.
  const bool known = !batch.empty() && batch.front().technique->createFailed;
  const bool drawn = !batch.empty() && FlushFilterPasses(batch, w, h, [](TFilterCall) {});
  glFlush();
  // Clearing here drops what the recorded call holds instead of keeping it until the next call.
  // The target is still held by the local pointer for publishing.
  batch.clear();
  if (drawn)
    PublishBeautified(target->getTex(), true);
  else
    ReportFailedDraw(who, known);
}

// Whole-target quad: clip-space corners, then texture coordinates.
const std::vector<float>& WholeTarget() {
  // The corners run anticlockwise from bottom left, as a four-vertex fan needs, and pair up in
  // order: (-1,-1) with (0,0), (1,1) with (1,1). The eight position floats must come first, since
  // DrawInto finds the texture coordinates at byte 32.
  static const auto& floats = *new std::vector<float>{-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, 1.f,
                                            0.f,  0.f,  1.f, 0.f,  1.f, 1.f, 0.f,  1.f};
  return floats;
}

// The attribute names must match kVertexBody, where xy1 is the position and xy0 the texture
// coordinate. Both pointers are offsets into the buffer handed to Draw, not client memory.
bool DrawInto(GLRenderTarget& target, GLTechnique& t, uint32_t vbo) {
  t.SetVertexPointer("xy1", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  t.SetVertexPointer("xy0", 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
  target.bind();
  glViewport(0, 0, target.width, target.height);
  const bool drawn = t.Draw(vbo, GL_TRIANGLE_FAN, 4);
  glFlush();
  return drawn;
}

}  // namespace

void BeautifyImage::BeautifyPreprocessV2(int width, int height, const std::string& shader, FloatUniformMap uniforms) {
  // Both values are copied out as floats before the draw starts, so nothing still refers to the
  // map when it is recycled.
  SingleDraw("BeautifyPreprocessV2", width, height, shader, FirstOr(uniforms, kScaleKey, 1.f),
             FirstOr(uniforms, kRatioKey, 1.f));
  kelo::RecycleUniforms(uniforms);  // the caller's next map reuses the storage
}

void BeautifyImage::BeautifyPreprocess(int width, int height, const std::string& shader, DukValue uniforms) {
  SingleDraw("BeautifyPreprocess", width, height, shader, PropertyOr(uniforms, kScaleKey.c_str(), 1.f),
             PropertyOr(uniforms, kRatioKey.c_str(), 1.f));
}

// The first shader filters the raw input into blur1 and the second filters blur1 into blur2, both
// at the same reduced size. Only blur2 is ever published.
void BeautifyImage::BeautifyPreprocessEXT(int width, int height, const std::string& first, const std::string& second,
                                          float blurInputScale, float imageRatioToStdSize) {
  static constexpr char kWho[] = "BeautifyPreprocessEXT";
  if (!SizeAllowed(kWho, width, height)) return;
  const uint32_t input = RawInputTexture();
  const int external = RawInputIsExternal();
  const int w = Scaled(width, blurInputScale), h = Scaled(height, blurInputScale);
  if (!SizeAllowed(kWho, w, h)) return;
  BindingScope binding;
  if (!EnsureFrameTargets(width, height)) return;
  std::shared_ptr<GLRenderTarget> blur1 = WorkingTarget(kBlur1, w, h);
  // The second target is asked for only when the first exists, so the one null test below covers
  // both.
  std::shared_ptr<GLRenderTarget> blur2 = blur1 ? WorkingTarget(kBlur2, w, h) : nullptr;
  if (!blur2) return;
  const uint32_t vbo = GLBuffer::MakeSmallVBO(WholeTarget());

  // The sampler kind of the first draw is part of its key: an external input gets its own programme.
  std::shared_ptr<GLTechnique> one =
      FilterTechnique(external ? "m_image_filter_external_" : "m_image_filter_", first, kVertexBody, kFragmentMain);
  SetFilterUniforms(*one, width, height, imageRatioToStdSize);
  if (external) {
    static const std::string& kExtension = kelo::KeptText("#extension GL_OES_EGL_image_external : require\n");
    static const std::string &kSampler = kelo::KeptText("tex"), &kType = kelo::KeptText("samplerExternalOES");
    // GLSL ES accepts samplerExternalOES only with this extension enabled, and such a sampler
    // reads only from the external texture target, so extension, sampler type and target have to
    // change together.
    one->SetExtensions(kExtension);
    one->SetTexture(kSampler, kType, kTextureExternalOES, input);
  } else {
    one->SetTexture2D("tex", UnaliasedInput(input, *blur1));
  }
  DisableBlendAndDepth();
  const bool knownOne = one->createFailed;
  const bool drawnOne = DrawInto(*blur1, *one, vbo);

  // The second draw reads blur1's ordinary 2D texture, so it uses the plain prefix even when the
  // input was external.
  std::shared_ptr<GLTechnique> two = FilterTechnique("m_image_filter_", second, kVertexBody, kFragmentMain);
  SetFilterUniforms(*two, width, height, imageRatioToStdSize);
  two->SetUniform(kPsizeScale, 1.f);
  two->SetTexture2D("tex", blur1->getTex());
  const bool knownTwo = two->createFailed;
  const bool drawnTwo = DrawInto(*blur2, *two, vbo);

  // The second draw runs even if the first failed, but then nothing is published. The failure
  // counts as known only if each failed draw was known: a good first draw with a newly failing
  // second one gives false.
  if (drawnOne && drawnTwo)
    PublishBeautified(blur2->getTex(), true);
  else
    ReportFailedDraw(kWho, (drawnOne || knownOne) && (drawnTwo || knownTwo));
}
