// Body slimming: the frame redrawn through a 65 x 65 grid whose texture coordinates the item's
// warp function moves, into "g_rtt_context_pose", then copied back over the bound framebuffer.
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/shader_text_check.h"
#include "core/kelo_context.h"
#include "modules/beautify/beautify_body.h"
#include "modules/beautify/beautify_pass_support.h"
#include "script/duk_value.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace beautify_body {
namespace {

using namespace kelo::beautify;

constexpr char kWho[] = "BeautifyBody::RunBodyBeautify";
constexpr char kTarget[] = "g_rtt_context_pose";
constexpr int kGrid = 65, kCells = kGrid - 1;
constexpr int kVertices = kGrid * kGrid;
constexpr int kIndexCount = kCells * kCells * 6;
constexpr size_t kStOffset = size_t(kVertices) * 2 * sizeof(float);  // 33,800
constexpr unsigned kClearAll = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
const std::string &kVbo = kelo::KeptText("g_bodyBeautify_vbo"), &kEbo = kelo::KeptText("g_bodyBeautify_ebo");

constexpr const char* kVaryings[] = {"vec2 stf;",    "vec2 headF;",  "vec2 armRF;",  "vec2 armLF;", "vec2 legRTF;",
                                     "vec2 legLTF;", "vec2 legRMF;", "vec2 legLMF;", "vec2 legRBF;", "vec2 legLBF;",
                                     "vec2 frameF;", "float oriF;",  "float debugF;", "float flipyf;"};
constexpr const char* kPoints[] = {"headF",  "armRF",  "armLF",  "legRTF", "legLTF",
                                   "legRMF", "legLMF", "legRBF", "legLBF"};

constexpr char kVertexMain[] =
    "vec2 real_main(vec2 st){\nst = shader_main(st);\nreturn st;\n}\n"
    "void main(){\nvec2 st2 = st;\nvec2 st1 = real_main(st);\nstf = st2 + (st1 - st2)*1.0;\n"
    "headF = HeadTop;\narmRF = RArmTop;\narmLF = LArmTop;\nlegRTF = RLegTop;\nlegLTF = LLegTop;\n"
    "legRMF = RLegMid;\nlegLMF = LLegMid;\nlegRBF = RLegBot;\nlegLBF = LLegBot;\nframeF = frame;\n"
    "oriF = deviceOrien;\ndebugF = Debug;\nflipyf = rotenable;\ngl_Position=vec4(Ps*2.0-1.0,1.0,1.0);\n}\n";

std::string FragmentShader(bool swapRedBlue) {
  std::string fs =
      "vec4 real_main(vec2 st){\nvec4 C = texture2D(tex, st);\nvec2 tmp = vec2(st.x,st.y);\n"
      "if(flipyf > 0.5){\ntmp = vec2(st.x, 1.0 - st.y);}\nelse{\nif(oriF == 180.0){\n"
      "tmp = vec2(1.0 - st.x, 1.0 - st.y);}\nelse if(oriF == 270.0){\ntmp = vec2(1.0 - st.y, st.x);}\n"
      "else if(oriF == 90.0){\ntmp = vec2(st.x,1.0-st.y);}}\ntmp = tmp * frameF;\n";
  for (const char* p : kPoints)
    fs += std::string("if(distance(tmp, ") + p + ")<10.0 && debugF > 0.5){\nC = vec4(1.0, 0.0, 0.0, 1.0);}\n";
  fs += "return C;\n}\nvoid main(){\nvec2 st = stf;\n";
  fs += swapRedBlue ? "gl_FragColor = real_main(st).zyxw;\n}\n" : "gl_FragColor = real_main(st);\n}\n";
  return fs;
}

// Vertex (a, b) at index 65a + b, position (a, b) / 64, then the same pairs as texture coordinates.
void GridArrays(std::vector<float>& floats, std::vector<int>& indices) {
  floats.assign(size_t(kVertices) * 4, 0.f);
  for (int a = 0; a < kGrid; ++a)
    for (int b = 0; b < kGrid; ++b) {
      const size_t i = size_t(kGrid * a + b);
      floats[2 * i] = floats[2 * (i + kVertices)] = float(a) / float(kCells);
      floats[2 * i + 1] = floats[2 * (i + kVertices) + 1] = float(b) / float(kCells);
    }
  indices.clear();
  indices.reserve(kIndexCount);
  auto v = [](int a, int b) { return kGrid * a + b; };
  for (int b = 0; b < kCells; ++b)
    for (int a = 0; a < kCells; ++a)
      for (int i : {v(a, b), v(a + 1, b + 1), v(a + 1, b), v(a, b), v(a, b + 1), v(a + 1, b + 1)}) indices.push_back(i);
}

// Techniques live under a prefix of their own, so a script's name can never be one of the
// library's, and the colour order is part of the key since it is compiled into the shader; a name
// given another warp text is made again from it.
GLTechnique& BodyTechnique(const std::string& name, const std::string& warpText, bool swapRedBlue) {
  static auto& key = *new std::string();  // keeps its capacity from frame to frame
  key.assign(swapRedBlue ? "#body_beautify_bgra:" : "#body_beautify:").append(name);
  bool created = false;
  // Its name the caller's, its texts found by the warp text alone.
  std::shared_ptr<GLTechnique>& t = TechniqueNamed(key, warpText, &created);
  if (created) {
    t->SetVertexShader(warpText + kVertexMain);
    t->SetFragmentShader(FragmentShader(swapRedBlue));
    for (const char* v : kVaryings) t->SetVarying(v);
  }
  return *t;
}

}  // namespace

void BeautifyBody::MakeBodyBOS(std::vector<float>& floats, std::vector<int>& indices) {
  uint32_t& vbo = g_context.m_vbos[kVbo];
  if (vbo == 0) vbo = GLBuffer::createArrayBuffer(floats.data(), uint32_t(floats.size() * sizeof(float)), GL_STATIC_DRAW);
  uint32_t& ebo = g_context.m_ebos[kEbo];
  if (ebo == 0) ebo = GLBuffer::createIndexBuffer(indices.data(), uint32_t(indices.size() * sizeof(int)), GL_STATIC_DRAW);
}

void BeautifyBody::RunBodyBeautify(const std::string& name, const std::string& warpText, const DukValue& uniforms) {
  // The name and the text are kept with the technique: one too long for any build is refused first.
  kelo::NeedShaderTextLength(kWho, name);
  kelo::NeedShaderTextLength(kWho, warpText);
  const int W = g_context.g_image_w, H = g_context.g_image_h;
  if (!SizeAllowed(kWho, W, H)) return;
  const uint32_t input = GLRenderTarget::CurRtt ? GLRenderTarget::CurRtt->getTex() : RawInputTexture();
  const int order = InputPixelOrder();
  const bool swapRedBlue = order == 1 || order == 4;
  bool drawn = false;
  std::shared_ptr<GLRenderTarget> pose;
  {
    BindingScope scope;
    pose = g_context.CheckAndCreateRTT(kTarget, W, H, 0, 0, false, GL_RGBA8);
    if (!pose || pose->getTex() == 0) {
      KLOGE(LOG_MODULE_KELO_BEAUTY, "{}: no target {} of {}x{}", kWho, kTarget, W, H);
      return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    GLTechnique& t = BodyTechnique(name, warpText, swapRedBlue);
    if (g_context.m_ebos[kEbo] == 0 || g_context.m_vbos[kVbo] == 0) {
      std::vector<float> floats;
      std::vector<int> indices;
      GridArrays(floats, indices);
      MakeBodyBOS(floats, indices);
    }
    const bool known = t.createFailed;
    t.SetVertexPointer("Ps", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    t.SetVertexPointer("st", 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(kStOffset));
    t.SetIndexBuffer(g_context.m_ebos[kEbo], nullptr, GL_UNSIGNED_INT);
    t.SetTexture2D("tex", input);
    pose->bind();
    glViewport(0, 0, W, H);
    t.SetUniformJS(uniforms);  // may throw (a script getter); the scope gives the binding back
    glClearColor(1.f, 1.f, 0.f, 1.f);
    glClear(kClearAll);
    drawn = t.Draw(g_context.m_vbos[kVbo], GL_TRIANGLES, kIndexCount);
    if (!drawn) ReportFailedDraw(kWho, known);
  }
  // A failed warp must not leave the cleared target over the frame.
  if (drawn) g_context.CopyTex(pose->getTex(), 0, 0, 0);
}

}  // namespace beautify_body
