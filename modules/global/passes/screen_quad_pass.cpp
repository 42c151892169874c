#include "modules/global/passes/screen_quad_pass.h"

#include <memory>

#include <glm/glm.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/shader_text_check.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/ngl_shares.h"
#include "script/dukglue/detail_errors.h"
#include "script/own_properties.h"
#include "utils/count_limits.h"
#include "utils/hmath.h"
#include "utils/sha1.h"

namespace {

constexpr float kScale = 2.70213e-06f;
constexpr char kCall[] = "Vantelisk.RenderScreenQuad";

struct Orientation {
  glm::vec2 c;
  float transposed;
};

Orientation FrameOrientation() {
  const KeloContext& k = g_context;
  const ARInfo frame = HMath::getARInfo(k.g_image_w, k.g_image_h, k.m_ar_rotation, false);
  const int relative = HMath::TurnDifference(k.m_buf_mat.enabled ? 0 : k.m_rotation_mode, k.m_ar_rotation);
  const ARInfo turn = HMath::getARInfo(k.g_image_w, k.g_image_h, relative, true);
  const float w = static_cast<float>(frame.width);
  const float h = static_cast<float>(frame.height);
  float sx = kScale, sy = kScale;
  if (h >= w)
    sy = (h * kScale) / w;
  else
    sx = (w * kScale) / h;
  const float* m = turn.rotation;
  Orientation o{m[0] != 0.f ? glm::vec2(sx * m[0], sy * m[3]) : glm::vec2(sy * m[1], sx * m[2]),
                m[0] == 0.f ? 1.f : 0.f};
  if (g_projection_flip_y) o.c.y = -o.c.y;
  return o;
}

// Appends the digest an earlier call stored on the options, read in place from the options
// themselves (nothing inherited is the library's digest); false when there is none yet.
bool AppendStoredDigest(const DukValue& options, std::string& key) {
  if (!options.is_object() || !options.context()) return false;
  bool found = false;
  options.push();
  dukglue::detail::safe_run(options.context(), 1, 0, [&](duk_context* cc, duk_idx_t object) -> duk_ret_t {
    kelo::GetOwn(cc, object, "shader_hash");
    duk_size_t length = 0;
    const char* digest = duk_is_string(cc, -1) ? duk_get_lstring(cc, -1, &length) : nullptr;
    if (digest && length > 0) {
      key.append(digest, length);
      found = true;
    }
    return 0;
  });
  return found;
}

}  // namespace

int RenderScreenQuadDo(std::string_view shader, const DukValue& uniforms, const DukValue& options) {
  const bool bgra = kelo::FrameIsBgra(kelo::VanteliskObject());
  // A text too long for any program is not even hashed.
  if (shader.size() > kelo::kMaxShaderTextBytes) kelo::NeedShaderText(kCall, shader, GL_FRAGMENT_SHADER);
  // One key buffer for every call: its capacity stays, so a warm frame does not allocate it.
  static std::string key;
  key.assign(bgra ? "m_tech_bgra_" : "m_tech_rgba");
  if (options.is_undefined()) {
    key += Algorithm::SHA1Digest(std::string(shader));
  } else if (!AppendStoredDigest(options, key)) {
    const std::string digest = Algorithm::SHA1Digest(std::string(shader));
    kelo::ScriptSetString(options, "shader_hash", digest);
    key += digest;
  }
  auto found = g_context.m_techniques.find(key);
  if (found == g_context.m_techniques.end() || !found->second) {
    // A new text is checked before anything is made of it, and what its program will hold is the
    // calling item's until it goes.
    const uint64_t bytes = kelo::LinkedProgramBytes(kelo::NeedShaderText(kCall, shader, GL_FRAGMENT_SHADER).tokens);
    const kelo::webgl::GLOwner owner = kelo::webgl::CurrentOwner();
    kelo::webgl::NeedRoom(owner, kCall, 1, bytes);
    auto made = std::make_shared<GLTechnique>();
    made->chargedByName = true;
    std::string text(shader);
    text.append("\nvoid main(){gl_FragColor=shader_main()").append(bgra ? ".bgra;}" : ";}");
    made->SetFragmentShader(text);
    found = g_context.m_techniques.insert_or_assign(key, std::move(made)).first;
    kelo::webgl::NoteMadeShare(kelo::webgl::SharedKind::kTechnique, key, bytes);
  }
  // Held for the draw: a texture conversion inside the uniforms may run script code.
  const std::shared_ptr<GLTechnique> t = found->second;
  if (uniforms.is_object()) t->SetUniformJS(uniforms);
  const Orientation o = FrameOrientation();
  t->SetUniform("c", o.c);
  t->SetUniform("transposed", o.transposed);
  t->DrawScreenQuad(true);
  return 1;
}

int RenderScreenQuad(DukValue::jscontext ctx) {
  // Read in place: the text is only copied when its technique is first made.
  duk_size_t length = 0;
  const char* text = duk_is_string(ctx, 0) ? duk_get_lstring(ctx, 0, &length) : "";
  const std::string_view shader(text, length);
  const int result = RenderScreenQuadDo(shader, ctx.Param(1), ctx.Param(2));
  duk_push_int(ctx, result);
  return 1;
}
