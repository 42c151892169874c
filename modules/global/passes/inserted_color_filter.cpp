/*
 * Draws one texture through the caller's shader_main and then the chain's colour calls, using a
 * technique cached under the text it was built from. The key, the technique and the uniforms are
 * all worked out from the chain inside the draw callback, so a draw repeated without a failing
 * part gets a key of its own. The chain is emptied only after that, whether or not the draw
 * succeeded.
 */
#include "modules/global/passes/inserted_color_filter.h"

#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/kelo_context.h"
#include "modules/global/passes/image_filter_state.h"
#include "modules/global/passes/stopped_part.h"
#include "modules/global/passes/warp_grid.h"
#include "utils/log.h"
#include "utils/sha1.h"

namespace {

// P_quad serves as texture coordinate and, scaled, as position: (0,0) lands on the clip corner
// (-1,-1) and (1,1) on (1,1), so the image is not turned.
constexpr char kVertexShader[] =
    "void main(){vec2 st2 = P_quad;stf2 = vec2(0.0,0.0);stf = st2;st = st2;gl_Position=vec4(P_quad*2.0-1.0,1.0,1.0);}";
// The last brace closes the main() that FragmentShader opens.
constexpr char kTail[] =
    "\nvec2 st2;\n if(use_stf2>0.5)\n{st2 = st + stf2;}\n else \n {st2=st;}\n gl_FragColor=real_main(st2);\n}";

// The colour calls stand between C's assignment and its return, so they work on the colour
// shader_main gave. The chain's warp code and calls are not read here.
std::string FragmentShader(const std::string& shaderMain) {
  ImageFilterState& f = g_context.m_image_filter;
  std::string fs = f.color_code();
  fs.append(shaderMain).append("vec4 real_main(vec2 st){").append("vec4 C=shader_main(tex, st);");
  fs.append(f.color_calls()).append("return C;}\n").append("void main(){").append("vec2 nouse=stf;").append(kTail);
  return fs;
}

}  // namespace

namespace kelo {

// The filter keys alone would let two chains with equal keys but other colour functions share
// the first one's programme, so the functions and calls always take part.
void BuildInsertedColorFilterKey(std::string& key, const std::string& shaderMain) {
  ImageFilterState& f = g_context.m_image_filter;
  key.clear();
  if (!f.ids().empty()) key.append(f.ids()).append("\n###\n");
  // The rest of FragmentShader's text is constant, so these three texts settle the shader;
  // anything new that varies there must join the key.
  key.append(f.color_code()).append("\n###\n").append(f.color_calls()).append("\n###\n").append(shaderMain);
}

}  // namespace kelo

int RenderInsertedColorFilter(float, float, const std::string& shaderMain,
                              std::map<std::string, std::vector<float>> uniforms, int texture) {
  KLOGD(LOG_MODULE_KELO_GLOBAL, "{} call begin", "RenderInsertedColorFilter");
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);

  // Each item's part of the chain that does not build is taken out, the chain drawn without it.
  const bool drawn = kelo::DrawChainEachPartItsOwn("RenderInsertedColorFilter", [&] {
    static auto &keyText = *new std::string(), &lastKey = *new std::string(),
                &lastDigest = *new std::string();  // an unchanged chain is not hashed again
    kelo::BuildInsertedColorFilterKey(keyText, shaderMain);
    if (keyText != lastKey || lastDigest.empty()) {
      lastKey = keyText;
      lastDigest = Algorithm::SHA1Digest(keyText);
    }
    GLTechnique& t = *kelo::TechniqueUnder(g_context.m_techniques, lastDigest, keyText, [&] {
      auto made = std::make_shared<GLTechnique>();
      made->SetFragmentShader(FragmentShader(shaderMain));
      return made;
    });
    // A cached technique skips the maker above, so its inputs are set out here on each draw.
    t.SetTexture2D("tex", static_cast<uint32_t>(texture));
    t.SetUniformMapV2(uniforms);
    kelo::ApplyColorFilterUniforms(t);
    const uint32_t quad = kelo::warp_grid::ScreenQuadBuffer();
    t.SetVarying("vec2 stf;");
    t.SetVarying("vec2 st;");
    t.SetVarying("vec2 stf2;");
    t.SetVertexPointer("P_quad", 2, GL_FLOAT, 0, 0, nullptr);
    t.SetVertexShader(kVertexShader);
    // 0 fails the tail's 0.5 test, so st is sampled without the stf2 offset.
    t.SetUniform("use_stf2", 0.0f);
    return t.Draw(quad, GL_TRIANGLE_FAN, 4);
  });
  glFlush();
  // Must follow the draw, which reads the chain's code and uniform maps.
  ResetImageFilterShader();
  KLOGD(LOG_MODULE_KELO_GLOBAL, "{} call end", "RenderInsertedColorFilter");
  return drawn ? 1 : 0;
}
