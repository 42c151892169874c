/*
 * Expands four corners into two triangles and draws them with either the board's fragment code or
 * a default that passes the texel through. DrawBillboard uploads the vertices, sets the GL state,
 * chooses the technique and binds its inputs before the draw. Techniques outlive a call: a board's
 * own are stored on its script object, the defaults in g_context, with separate ones for RGBA and
 * BGRA output.
 */
#include "modules/global/passes/billboard_quad.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "script/dukglue/types.h"
#include "utils/log.h"
#include "script/script_realm.h"

namespace kelo::billboard {
namespace {

namespace args = kelo::script_args;

// Texture rows are flipped here, so a vertex with st.y 0.25 samples at 0.75.
constexpr char kVertexBody[] =
    "void main(){\n\t\tvec4 P4 = (pm * view * vec4(P, 1.0));\n\t\tgl_Position = P4;\n\t\tst_frag = vec2(st.x, 1.0 - "
    "st.y);\n\t\t}\n";
constexpr char kFragmentRgba[] =
    "\n\t\t\tvoid main(){\n\t\t\tvec4 C = texture2D(tex, st_frag);\n\t\t\tgl_FragColor = shader_main(C);\n\t\t\t}\n";
// Red and blue are swapped after shader_main returns, so a board's shader works in the same
// channel order for both outputs.
constexpr char kFragmentBgra[] =
    "\n\t\t\tvoid main(){\n\t\t\tvec4 C = texture2D(tex, st_frag);\n\t\t\tgl_FragColor = shader_main(C).zyxw;\n\t\t\t}\n";
constexpr char kDefaultBody[] = "vec4 shader_main(vec4 C){return C;}";

std::shared_ptr<GLTechnique> BuildTechnique(const std::string& body, bool bgra) {
  auto t = std::make_shared<GLTechnique>();
  t->releaseCallback = KeloContext::NonGLThreadDeleteTexture;
  t->SetVarying("vec2 st_frag");
  t->SetVertexShader(kVertexBody);
  // The body goes first because GLSL needs shader_main declared before main calls it.
  t->SetFragmentShader(body + (bgra ? kFragmentBgra : kFragmentRgba));
  return t;
}

// The shader text is used only when the board holds no technique under the key for this output
// order. The index must not be negative, since the pushes here would shift its meaning.
GLTechnique& BoardTechnique(duk_context* ctx, duk_idx_t board, const std::string& shader, bool bgra) {
  const char* key = bgra ? "m_tech_bgra" : "m_tech_rgba";
  std::shared_ptr<GLTechnique> t = args::PropShared<GLTechnique>(ctx, board, key);
  if (!t) {
    t = BuildTechnique(shader, bgra);
    args::PutShared(ctx, board, key, t);
  }
  // Read on every draw, so uniforms changed by the script reach a technique that was built
  // earlier.
  duk_get_prop_string(ctx, board, "uniforms");
  if (!duk_is_undefined(ctx, -1)) t->SetUniformJS(DukValue::copy_from_stack(ctx, -1));
  duk_pop(ctx);
  return *t;  // the board's property keeps it alive
}

GLTechnique& DefaultTechnique(bool bgra) {
  static const auto& kNames = *new std::array<std::string, 2>{"m_acc2d_tech_rgba", "m_acc2d_tech_bgra"};
  return *kelo::TechniqueNamed(g_context.m_techniques, kNames[bgra ? 1 : 0], {kDefaultBody, kNames[bgra ? 1 : 0]},
                               [bgra] { return BuildTechnique(kDefaultBody, bgra); });
}

}  // namespace

VertexBlock BuildVertexBlock(const float corners[12], const float uv[8], const float anchor[3], float fx, float fy) {
  // Triangles 1-0-3 and 1-3-2 share the edge between corners 1 and 3. For k = 2 corner 3 is taken:
  // its position fills floats 6 to 8 and its uv floats 22 and 23.
  static constexpr int kOrder[6] = {1, 0, 3, 1, 3, 2};
  VertexBlock b{};
  for (int k = 0; k < 6; ++k) {
    const int i = kOrder[k];
    // The anchor is added before mirroring: corner x 2 with anchor x 3 and fx -1 gives -5. Depth
    // is never mirrored.
    b[3 * k] = (corners[3 * i] + anchor[0]) * fx;
    b[3 * k + 1] = (corners[3 * i + 1] + anchor[1]) * fy;
    b[3 * k + 2] = corners[3 * i + 2] + anchor[2];
    b[18 + 2 * k] = uv[2 * i];
    b[18 + 2 * k + 1] = uv[2 * i + 1];
  }
  return b;
}

bool BillboardBgra(duk_context* ctx) {
  kelo::PushRealmGlobal(ctx, "Vantelisk");
  const int v = args::PropInt(ctx, -1, "m_is_bgra", 0);
  duk_pop(ctx);
  return v == 1 || v == 4;
}

bool ReadNumbers(duk_context* ctx, duk_idx_t index, duk_uarridx_t n, float* out, const char* what) {
  // A non-object counts as empty; this keeps out strings, for which Duktape would report a
  // character count. The length is checked before any write, so out is untouched on failure.
  const duk_size_t have = duk_is_object(ctx, index) ? duk_get_length(ctx, index) : 0;
  if (have < n) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "billboard: {} holds {} numbers, needs {}", what, have, n);
    return false;
  }
  for (duk_uarridx_t k = 0; k < n; ++k) out[k] = float(args::IndexNumber(ctx, index, k));
  return true;
}

void DrawBillboard(duk_context* ctx, duk_idx_t board, const VertexBlock& block, uint32_t texture,
                   const float view[16], const float pm[16]) {
  // Made absolute because later pushes would change what a negative index refers to.
  board = duk_normalize_index(ctx, board);
  // These buffers are shared by all calls, so two draws must not overlap.
  static auto &upload = *new std::vector<float>(block.size()), &viewMatrix = *new std::vector<float>(16),
              &projection = *new std::vector<float>(16);  // reused
  upload.assign(block.begin(), block.end());
  const uint32_t vbo = GLBuffer::MakeSmallVBO(upload);

  const int src = args::PropInt(ctx, board, "blendfunc_src", GL_SRC_ALPHA);
  const int dst = args::PropInt(ctx, board, "blendfunc_tar", GL_ONE_MINUS_SRC_ALPHA);
  // Alpha factors fall back to the colour factors, so a board that sets only blendfunc_src changes
  // both.
  const int srcAlpha = args::PropInt(ctx, board, "blendfunc_src_alpha", src);
  const int dstAlpha = args::PropInt(ctx, board, "blendfunc_tar_alpha", dst);
  GLState state;
  state.blend(true);
  state.blendFuncSeparate(uint32_t(src), uint32_t(dst), uint32_t(srcAlpha), uint32_t(dstAlpha));
  // Mirroring a single axis reverses the winding, which culling could turn into a missing quad.
  state.cullFace(false);
  state.depthTest(args::PropInt(ctx, board, "enable_depth_test", 0) != 0);

  const bool bgra = BillboardBgra(ctx);
  const std::string shader = args::PropString(ctx, board, "shader");
  GLTechnique& t = shader.empty() ? DefaultTechnique(bgra) : BoardTechnique(ctx, board, shader, bgra);
  t.SetUniform("P_base", glm::vec2(0.0f));
  t.SetTexture2D("tex", texture);
  viewMatrix.assign(view, view + 16);
  projection.assign(pm, pm + 16);
  t.SetUniform("view", viewMatrix);
  t.SetUniform("pm", projection);
  t.SetVertexPointer("P", 3, GL_FLOAT, 0, 0, nullptr);
  // The uvs start after six xyz positions: 18 floats of 4 bytes make 72.
  t.SetVertexPointer("st", 2, GL_FLOAT, 0, 0, reinterpret_cast<const void*>(uintptr_t(72)));
  t.Draw(vbo, GL_TRIANGLES, 6);
}

}  // namespace kelo::billboard
