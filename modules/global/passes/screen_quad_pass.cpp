#include "modules/global/passes/screen_quad_pass.h"

#include <memory>

#include <glm/glm.hpp>

#include "core/gl/gl_api.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/shader_text_check.h"
#include "core/gl/shader_trial.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/native_gl_gate.h"
#include "modules/webgl/ngl_namespaces.h"
#include "script/dukglue/detail_errors.h"
#include "script/own_properties.h"
#include "utils/count_limits.h"
#include "utils/hmath.h"
#include "script/value_reader.h"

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

// The digest an earlier call stored on the options, read in place from the options themselves
// (nothing inherited is the library's digest); empty when there is none yet. Only a hint: the
// technique under it serves only when it was built from this very text.
void ReadStoredDigest(const DukValue& options, std::string& digest) {
  digest.clear();
  if (!options.is_object() || !options.context()) return;
  options.push();
  dukglue::detail::safe_run(options.context(), 1, 0, [&](duk_context* cc, duk_idx_t object) -> duk_ret_t {
    kelo::GetOwn(cc, object, "shader_hash");
    if (duk_is_string(cc, -1)) kelo::ReadText(cc, -1, digest);
    return 0;
  });
}

}  // namespace

int RenderScreenQuadDo(std::string_view shader, const DukValue& uniforms, const DukValue& options) {
  const bool bgra = kelo::FrameIsBgra(kelo::VanteliskObject());
  // A text too long for any program is not even hashed.
  if (shader.size() > kelo::kMaxShaderTextBytes) kelo::NeedShaderText(kCall, shader, GL_FRAGMENT_SHADER);
  // One buffer each for every call: their capacity stays, so a warm frame does not allocate them.
  static auto &key = *new std::string(), &hint = *new std::string(), &digest = *new std::string();
  ReadStoredDigest(options, hint);
  // The calling item's own: no other item draws with it or sets anything on it.
  const kelo::webgl::GLOwner owner = kelo::webgl::CurrentOwner();
  kelo::TechniqueTable& table = kelo::webgl::NamespaceOf(owner).techniques;
  auto found = kelo::FindTechniqueBuiltFrom(table, key, bgra ? "m_tech_bgra_" : "m_tech_rgba", shader, hint, digest);
  // The library's own digest goes on the options for the next call, where they hold none yet.
  if (hint.empty() && !options.is_undefined()) kelo::ScriptSetString(options, "shader_hash", digest);
  if (found == table.end()) {
    // A new text is checked before anything is made of it, and what its program will hold is the
    // calling item's until it goes.
    const uint64_t bytes = kelo::LinkedProgramBytes(kelo::NeedShaderText(kCall, shader, GL_FRAGMENT_SHADER).tokens);
    kelo::webgl::ChargeNamed(owner, kelo::webgl::NamedKind::kTechnique, key, bytes, kCall);
    auto made = std::make_shared<GLTechnique>();
    made->chargedByName = owner != nullptr;
    std::string text(shader);
    text.append("\nvoid main(){gl_FragColor=shader_main()").append(bgra ? ".bgra;}" : ";}");
    made->SetFragmentShader(text);
    found = table.insert_or_assign(key, std::move(made)).first;
    kelo::NoteTechniqueBuiltFrom(found, shader);
  }
  // A caller whose draw is refused sets none of its uniforms for its own next frame.
  if (kelo::webgl::DrawRefusedForCaller()) return 0;
  // Held for the draw: a texture conversion inside the uniforms may run script code.
  const std::shared_ptr<GLTechnique> t = found->second;
  if (uniforms.is_object()) t->SetUniformJS(uniforms);
  const Orientation o = FrameOrientation();
  t->SetUniform("c", o.c);
  t->SetUniform("transposed", o.transposed);
  // A build refused (its one line is the build's) draws nothing, and answers as refused; a text
  // the driver does not compile answers 1, as a draw does. The shader trial's refusal is also the
  // call's script error, as the check's of the text is.
  const bool drawn = t->DrawScreenQuad(true);
  if (!drawn && !t->buildRefusal.empty()) kelo::ThrowTrialRefusal(kCall, t->buildRefusal);
  return drawn || !t->buildRefused ? 1 : 0;
}

int RenderScreenQuad(DukValue::jscontext ctx) {
  // Read in place: the text is only copied when its technique is first made.
  const std::string_view shader = kelo::TextView(ctx, 0);
  const int result = RenderScreenQuadDo(shader, ctx.Param(1), ctx.Param(2));
  duk_push_int(ctx, result);
  return 1;
}
