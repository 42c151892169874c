/*
 * Draws the AI library's AR face mesh, textured or lit, from positions, normals and matrices
 * passed in on each call. All three entry points check those lists against the mesh's size, write
 * them into one shared vertex buffer and take a technique from the calling item's table, so each
 * draw has to follow its own upload. RealRenderAR draws into the target already bound.
 * RealRenderARWithLight draws over a copy of the current target and then copies the result out.
 * ImageRealRenderAR draws into a target it looks up or creates by name and leaves it bound.
 */
#include "modules/global/ar/ar_mesh_renderer.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "core/frame/frame_flags.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/made_for_items.h"
#include "core/kelo_context.h"
#include "modules/global/ar/ar_mesh_buffers.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "modules/webgl/ngl_namespaces.h"
#include "utils/log.h"

namespace {

constexpr char kDefaultSnippet[] = "vec4 shader_main(vec4 C){return C;}";
constexpr char kGreyFragment[] =
    "void main(){float cc=abs(normalize(N_frag).z);cc=pow(0.05+0.85*cc,1.0);gl_FragColor=vec4(cc,cc,cc,1.0);}";
constexpr char kTexturedVertexHead[] = "void main(){gl_Position=(proj*view*vec4(P,1.0));st_frag=";
// The normal is multiplied with w = 0, so the view's translation does not shift it.
constexpr char kLitVertexHead[] =
    "void main(){gl_Position=(proj*view*vec4(P,1.0));N_frag=normalize((view*vec4(N,0)).xyz);st_frag=";
constexpr char kDlTarget[] = "g_rtt_context_dl";
constexpr char kVbo[] = "gl_ar_vbo";
constexpr char kEbo[] = "gl_ar_ebo";

// Runs of AR-mesh vertices drawn as strips over the mesh's seams; C only on request.
constexpr int kStripLength = 12;
// Indices into the AR mesh's vertices, in strip order: twelve of them make ten triangles. They fit
// one particular mesh topology, and DrawStrip skips a strip that reaches past the loaded mesh.
constexpr uint16_t kStrips[3][kStripLength] = {
    {1490, 53, 1136, 1134, 52, 13, 1137, 1138, 15, 1491, 51, 1489},
    {2160, 1850, 54, 55, 1848, 1851, 17, 19, 1852, 56, 2161, 2159},
    {1768, 1758, 1760, 1753, 1769, 1376, 1039, 1032, 1049, 1037, 1040, 1048},
};

// With a buffer bound, GL reads the pointer argument as a byte offset into that buffer.
const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

bool Mirrored() { return kelo::MirrorX(g_context.m_mirror_flags); }
bool BgraCode(int isBgra) { return isBgra == 1 || isBgra == 4; }

// The mirror bit swaps the two mappings of the layouts.
const char* TexCoordExpression(bool v2Layout) {
  // x is kept when exactly one of the two flags is set (v2 unmirrored, or the first layout
  // mirrored) and reversed otherwise. y is reversed in both cases.
  return v2Layout != Mirrored() ? "vec2(st.x,1.0-st.y)" : "vec2(1.0-st.x,1.0-st.y)";
}

std::string VertexShader(bool lit, bool v2Layout) {
  // The heads stop in the middle of the assignment to st_frag; the expression and the closing ";}"
  // complete them.
  return std::string(lit ? kLitVertexHead : kTexturedVertexHead) + TexCoordExpression(v2Layout) + ";}";
}

std::string TexturedFragmentShader(const std::string& snippet, int isBgra) {
  // The snippet goes first because main calls its shader_main. The swizzle acts on the snippet's
  // result, so the snippet itself works in the sampled order whatever isBgra says.
  return snippet + "void main(){\nvec4 C=texture2D(tex,st_frag);\n gl_FragColor= shader_main(C)" +
         (BgraCode(isBgra) ? ".bgra" : "") + ";}";
}

struct MeshSize {
  int vertices = 0;
  int triangles = 0;
};

// The AR mesh's size, and whether these lists describe it: a list shorter than the mesh would make
// the upload read past its end, so such a call draws nothing.
bool CheckLists(const char* who, MeshSize& mesh, const std::vector<float>& vertices,
                const std::vector<float>& normals, const std::vector<float>& view, const std::vector<float>& proj) {
  const VkAIWrapper& ai = VkAIWrapper::Instance();
  mesh.vertices = ai.GetARVerticesSize();
  mesh.triangles = ai.GetARTrianglesSize();
  // A negative count becomes 0 before the conversion to size_t, which would otherwise turn it into
  // a huge number.
  const size_t need = size_t(mesh.vertices > 0 ? mesh.vertices : 0) * 3;
  if (mesh.vertices <= 0 || mesh.triangles <= 0) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "{}: no AR mesh loaded", who);
    return false;
  }
  // Normals are optional: an empty list passes and means "without normals", but a list that is
  // present must cover the whole mesh.
  if (vertices.size() < need || (!normals.empty() && normals.size() < need)) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "{}: {} vertex and {} normal floats for an AR mesh of {} vertices", who,
          vertices.size(), normals.size(), mesh.vertices);
    return false;
  }
  if (view.size() != 16 || proj.size() != 16) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "{}: view of {} and projection of {} floats, 16 each expected", who, view.size(),
          proj.size());
    return false;
  }
  return true;
}

// The mesh buffers, made again when the mesh they were made for changed; then this call's
// positions and normals. False when the buffers could not be made.
bool UploadMesh(const MeshSize& mesh, const std::vector<float>& vertices, const std::vector<float>* normals) {
  // The mesh size the buffers were last made for. Comparing it here spares the draws of an
  // unchanged mesh the GL size queries of InitSparseARBuffer; it starts at zero, so the first call
  // goes there.
  static MeshSize made;
  KeloContext& c = g_context;
  if (!c.m_ebos.count(kEbo) || !c.m_vbos.count(kVbo) || made.vertices != mesh.vertices ||
      made.triangles != mesh.triangles) {
    InitSparseARBuffer();
    made = mesh;
  }
  auto vbo = c.m_vbos.find(kVbo);
  if (vbo == c.m_vbos.end() || !c.m_ebos.count(kEbo)) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "AR mesh buffers not made");
    // Forgets the size noted above, so a later call tries to make the buffers again.
    made = MeshSize{};
    return false;
  }
  const uint32_t n = uint32_t(mesh.vertices);
  GLBuffer::updateArrayBuffer(vbo->second, 0, n * 12, vertices.data());
  // Normals start after 12 bytes of position and 4 of texture coordinates per vertex, and the
  // coordinates in between stay as they are. Without normals this block keeps its old content, so
  // DrawMesh must then not bind N.
  if (normals) GLBuffer::updateArrayBuffer(vbo->second, n * 16, n * 12, normals->data());
  // The calling item's positions: its own to read.
  kelo::BufferHoldsCallerData(&made, vbo->second);
  return true;
}

// LEQUAL lets the seam strips pass where they lie at the same depth as the mesh drawn before them.
// A projection flipped in y reverses the winding on screen, hence the clockwise front face; the v2
// layout takes counter-clockwise whatever that flag says.
void SetDrawState(bool v2Layout) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(g_projection_flip_y ? GL_CW : GL_CCW);
  if (v2Layout) glFrontFace(GL_CCW);
}

// Undoes culling and the depth test only: blending, its function, the depth mask and the front
// face stay as SetDrawState left them.
void EndDrawState() {
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

constexpr char kKeyPrefix[] = "m_ar_overlay_tech_";

// Everything a technique here is built from, told apart one way only: the format, mirror,
// normals and layout flags, the script's vertex text after its length (none for the library's),
// then the fragment text or snippet.
void DescribeInput(std::string& input, int isBgra, bool withNormals, bool v2Layout, std::string_view vertex,
                   std::string_view fragment) {
  const char flags[] = {BgraCode(isBgra) ? 'b' : 'r', Mirrored() ? 'm' : '-', withNormals ? 'n' : '-',
                        v2Layout ? '2' : '1'};
  // The length keeps the two texts apart: vertex "ab" with fragment "c" gives "2:abc", vertex "a"
  // with fragment "bc" gives "1:abc". Without it both would read "abc" and share a technique.
  input.assign(flags, sizeof flags).append(std::to_string(vertex.size())).append(":").append(vertex);
  input.append(fragment);
}

// The calling item's technique under key when it was built from input, else the one under the
// library's digest of input; made with these shaders when neither is, under key when that is free.
template <typename MakeShaders>
GLTechnique& TechniqueFor(const std::string& key, const std::string& input, MakeShaders&& make) {
  static auto &found_key = *new std::string(), &digest = *new std::string();
  // The key has to begin with kKeyPrefix, which BuildTechniqueKey guarantees by writing it first.
  const std::string_view hint = std::string_view(key).substr(std::strlen(kKeyPrefix));
  kelo::TechniqueTable& table = kelo::webgl::CallerNamespace().techniques;
  auto found = kelo::FindTechniqueBuiltFrom(table, found_key, kKeyPrefix, input, hint, digest);
  if (found == table.end()) {
    // The readable key where it is free, so the item's script that names it finds its own.
    if (table.find(key) == table.end()) found_key.assign(key);
    auto made = std::make_shared<GLTechnique>();
    made->SetVarying("vec2 st_frag");
    made->SetVarying("vec3 N_frag");
    // The shader texts are put together only here, when no technique was found, so a repeated draw
    // does not build them.
    auto [vs, fs] = make();
    made->SetVertexShader(vs);
    made->SetFragmentShader(fs);
    found = table.insert_or_assign(found_key, std::move(made)).first;
    // Records what the technique was built from, which is what the search above goes by on the
    // next call.
    kelo::NoteTechniqueBuiltFrom(found, input);
  }
  return *found->second;
}

// The textured or grey technique of RealRenderAR and ImageRealRenderAR; the snippet defaulted.
GLTechnique& MeshTechnique(std::string& snippet, int isBgra, bool withNormals, bool v2Layout) {
  // The default is filled in before the key and the input are built, so an empty snippet and the
  // default one written out share a technique. With normals the grey shader is used, and the
  // snippet then only tells techniques apart.
  if (snippet.empty()) snippet = kDefaultSnippet;
  static auto &key = *new std::string(), &input = *new std::string();
  kelo::ar_overlay::BuildTechniqueKey(key, isBgra, withNormals, v2Layout, {}, snippet);
  DescribeInput(input, isBgra, withNormals, v2Layout, {}, snippet);
  return TechniqueFor(key, input, [&] {
    return withNormals ? std::make_pair(VertexShader(true, v2Layout), std::string(kGreyFragment))
                       : std::make_pair(VertexShader(false, v2Layout), TexturedFragmentShader(snippet, isBgra));
  });
}

// Offsets follow the block layout of the shared buffer: positions at 0, coordinates at 12 * n,
// normals at 16 * n. The 16-bit coordinates are normalised, 65535 reading as 1.0, as the shaders'
// 1.0-st.y expects.
void DrawMesh(GLTechnique& t, const MeshSize& mesh, bool withNormals) {
  KeloContext& c = g_context;
  const size_t n = size_t(mesh.vertices);
  t.SetVertexPointer("P", 3, GL_FLOAT, 0, 0, Offset(0));
  t.SetVertexPointer("st", 2, GL_UNSIGNED_SHORT, 1, 0, Offset(12 * n));
  if (withNormals) t.SetVertexPointer("N", 3, GL_FLOAT, 0, 0, Offset(16 * n));
  t.SetIndexBuffer(c.m_ebos[kEbo], nullptr, GL_UNSIGNED_SHORT);
  t.Draw(c.m_vbos[kVbo], GL_TRIANGLES, mesh.triangles * 3);
}

// One seam strip from the call's positions and the mesh's texture coordinates; a strip that names
// a vertex the mesh does not have is not drawn.
void DrawStrip(GLTechnique& t, const uint16_t (&strip)[kStripLength], unsigned int texture,
               const std::vector<float>& vertices, const MeshSize& mesh) {
  const std::vector<uint16_t>& uv = VkAIWrapper::Instance().ARTexCoords();
  // All indices are checked against the mesh and both lists before any copying, so a strip is
  // drawn whole or not at all.
  for (uint16_t i : strip)
    if (i >= mesh.vertices || size_t(i) * 3 + 2 >= vertices.size() || size_t(i) * 2 + 1 >= uv.size()) return;
  // Four float slots per vertex, kept between calls; each call overwrites all 48.
  static auto& data = *new std::vector<float>(size_t(kStripLength) * 4);
  for (int k = 0; k < kStripLength; ++k) {
    std::memcpy(&data[size_t(k) * 3], &vertices[size_t(strip[k]) * 3], 3 * sizeof(float));
    // Two 16-bit coordinates are copied bit for bit into one float slot after the 36 position
    // floats. For k = 2 the position fills floats 6 to 8 and the coordinates float 38, which is
    // byte 152 = 144 + 2 * 4.
    std::memcpy(&data[size_t(kStripLength) * 3 + size_t(k)], &uv[size_t(strip[k]) * 2], 2 * sizeof(uint16_t));
  }
  const uint32_t buffer = GLBuffer::MakeSmallVBO(data);
  t.SetVertexPointer("P", 3, GL_FLOAT, 0, 0, Offset(0));
  t.SetVertexPointer("st", 2, GL_UNSIGNED_SHORT, 1, 0, Offset(size_t(kStripLength) * 12));
  // The GL layer forgets a draw's texture bindings, so the strip names its texture again.
  t.SetTexture2D("tex", texture);
  t.Draw(buffer, GL_TRIANGLE_STRIP, kStripLength);
}

// For draws without normals only, as the strips supply no N.
void DrawStrips(GLTechnique& t, unsigned int texture, const std::vector<float>& vertices, const MeshSize& mesh,
                int fillThirdStrip) {
  DrawStrip(t, kStrips[0], texture, vertices, mesh);
  DrawStrip(t, kStrips[1], texture, vertices, mesh);
  if (fillThirdStrip) DrawStrip(t, kStrips[2], texture, vertices, mesh);
}

void SetMatrices(GLTechnique& t, const std::vector<float>& view, const std::vector<float>& proj) {
  t.SetUniform("view", view);
  t.SetUniform("proj", proj);
}

}  // namespace

namespace kelo::ar_overlay {

// For isBgra 1, mirrored, without normals and in the v2 layout the key is
// "m_ar_overlay_tech_bgra_flipx_v2_" followed by the shader text. Vertex text enters only as a
// hash, which two texts could share, so TechniqueFor decides by the full input and not by this
// key.
void BuildTechniqueKey(std::string& key, int isBgra, bool hasNormals, bool v2Layout, std::string_view vertex,
                       std::string_view shader) {
  key.assign(kKeyPrefix);
  key.append(BgraCode(isBgra) ? "bgra_" : "rgba_");
  if (Mirrored()) key.append("flipx_");
  if (hasNormals) key.append("arnml_");
  if (v2Layout) key.append("v2_");
  if (!vertex.empty()) fmt::format_to(std::back_inserter(key), "vs{:016x}_", std::hash<std::string_view>{}(vertex));
  key.append(shader);
}

}  // namespace kelo::ar_overlay

// Draws into the framebuffer and viewport set at the call. Empty vertices return quietly, while
// lists that do not fit the mesh are logged. A non-zero keepGLState leaves depth, blending and
// culling to the caller.
void RealRenderAR(unsigned int texture, std::string shaderMain, DukValue uniforms, int isBgra,
                  const std::vector<float>& vertices, const std::vector<float>& normals,
                  const std::vector<float>& view, const std::vector<float>& proj, int fillThirdStrip,
                  int keepGLState, bool v2Layout) {
  if (vertices.empty()) return;
  MeshSize mesh;
  if (!CheckLists("RealRenderAR", mesh, vertices, normals, view, proj)) return;
  const bool withNormals = !normals.empty();
  if (!UploadMesh(mesh, vertices, withNormals ? &normals : nullptr)) return;

  GLTechnique& t = MeshTechnique(shaderMain, isBgra, withNormals, v2Layout);
  t.SetUniformJS(uniforms);  // may refuse the call: before the draw state is set
  if (keepGLState == 0) SetDrawState(v2Layout);
  t.SetTexture2D("tex", texture);
  SetMatrices(t, view, proj);
  DrawMesh(t, mesh, withNormals);
  // Only the textured variant fills the seams; the grey one would need normals for them.
  if (!withNormals) DrawStrips(t, texture, vertices, mesh, fillThirdStrip);
  if (keepGLState == 0) EndDrawState();
}

void RealRenderARWithLight(std::string vertexShader, std::string fragmentShader, DukValue uniforms, int isBgra,
                           const std::vector<float>& vertices, const std::vector<float>& normals,
                           const std::vector<float>& view, const std::vector<float>& proj, int keepGLState,
                           bool v2Layout) {
  GLRenderTarget* source = GLRenderTarget::CurRtt;
  if (!source) {
    if (!kelo::gl_gate::RefusedForWantOfTarget())
      KLOGE(LOG_MODULE_KELO_GLOBAL, "RealRenderARWithLight error ---- rtt not found");
    return;
  }
  if (vertices.empty()) return;
  MeshSize mesh;
  if (!CheckLists("RealRenderARWithLight", mesh, vertices, normals, view, proj)) return;
  KeloContext& c = g_context;
  auto existing = c.m_rtts.find(kDlTarget);
  // The copy target is never the image it copies, and a multisampled target has no texture to read.
  if (source->getTex() == 0 || (existing != c.m_rtts.end() && existing->second.get() == source)) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RealRenderARWithLight: the current target {} cannot be sampled",
          source->GetName());
    return;
  }

  // Replaced before the key is built, so the key names the shader really used. An empty vertex
  // text stays empty there: the library's own depends only on the layout and mirror flags, which
  // the key and the input already carry.
  if (fragmentShader.empty()) fragmentShader = kGreyFragment;
  static auto &key = *new std::string(), &input = *new std::string();
  kelo::ar_overlay::BuildTechniqueKey(key, isBgra, !normals.empty(), v2Layout, vertexShader, fragmentShader);
  DescribeInput(input, isBgra, !normals.empty(), v2Layout, vertexShader, fragmentShader);
  GLTechnique& t = TechniqueFor(key, input, [&] {
    return std::make_pair(vertexShader.empty() ? VertexShader(true, v2Layout) : vertexShader, fragmentShader);
  });
  t.SetUniformJS(uniforms);  // may refuse the call: before GL is touched

  // From here on each way out has to restore both the framebuffer and the saved frame state.
  GLState::PushFBO();
  GLState::saveFrame();
  glViewport(0, 0, source->width, source->height);
  std::shared_ptr<GLRenderTarget> lit;
  if (c.g_image_w > 0 && c.g_image_h > 0)
    lit = c.CheckAndCreateRTT(kDlTarget, c.g_image_w, c.g_image_h, 2, 0, false, GL_RGBA8);
  // Without normals the lit shader reads zeros, never what an earlier call left.
  static auto& zeros = *new std::vector<float>();
  if (normals.empty() && zeros.size() < size_t(mesh.vertices) * 3) zeros.assign(size_t(mesh.vertices) * 3, 0.0f);
  // The upload comes last in the test, so the shared buffer is not rewritten when there is no
  // target to draw into.
  if (!lit || lit->getFBO() == 0 || !UploadMesh(mesh, vertices, normals.empty() ? &zeros : &normals)) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RealRenderARWithLight: no {} at {}x{}", kDlTarget, c.g_image_w, c.g_image_h);
    // The uniforms set above were meant for a draw that does not take place on this path.
    t.DiscardPendingDraw();
    GLState::PopFBO();
    GLState::loadFrame();
    return;
  }
  const uint32_t sourceTexture = source->getTex();

  lit->bind();
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // The current image goes in first, so the mesh blends over it and the pixels outside the mesh
  // survive the copy back. Drawing into this copy also lets the shader sample the source without
  // reading the target being written.
  c.CopyTex(sourceTexture, 0, 0, 0);
  if (keepGLState == 0) SetDrawState(v2Layout);

  t.SetTexture2D("tex", sourceTexture);
  SetMatrices(t, view, proj);
  // N is bound even when the caller gave no normals, since the zeros were uploaded in their place.
  DrawMesh(t, mesh, true);
  if (keepGLState == 0) EndDrawState();

  // Back to the framebuffer of the call, or on to the host's when rendering goes straight out; the
  // copy must follow this choice, and the saved frame state is loaded only after it.
  GLState::PopFBO();
  if (c.m_render_to_out_fbo) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(c.m_host_fbo));
  c.CopyTex(lit->getTex(), 0, 0, 0);
  GLState::loadFrame();
}

// Returns true only after drawing. The previous framebuffer and viewport are not restored, on
// success or on a failure after the target is bound, so the caller has to bind its own again.
bool ImageRealRenderAR(unsigned int texture, std::string shaderMain, const ARUniformMaps& uniformMaps, int isBgra,
                       const std::vector<float>& vertices, const std::vector<float>& normals,
                       const std::vector<float>& view, const std::vector<float>& proj, int fillThirdStrip,
                       int keepGLState, std::string targetName, int width, int height, bool v2Layout,
                       bool clearTransparent) {
  if (vertices.empty()) {
    KLOG_UNGATED(4, "ImageRealRenderAR ar_vertices is empty !!!");
    return false;
  }
  KeloContext& c = g_context;
  std::shared_ptr<GLRenderTarget> target;
  if (width > 0 && height > 0) target = c.CheckAndCreateRTT(targetName, width, height, 2, 0, false, GL_RGBA8);
  if (!target || target->getFBO() == 0) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "ImageRealRenderAR: no target {} at {}x{}", targetName, width, height);
    return false;
  }
  target->bindonly();
  glViewport(0, 0, width, height);
  // The clear comes before the lists are checked, so a call refused for its lists still leaves the
  // target cleared to this colour.
  if (clearTransparent)
    glClearColor(0.f, 0.f, 0.f, 0.f);
  else
    glClearColor(0.5f, 0.5f, 0.f, 1.f);
  glEnable(GL_DEPTH_TEST);
  // Holds only when keepGLState is non-zero; otherwise SetDrawState chooses the front face again
  // below.
  glFrontFace(GL_CW);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  MeshSize mesh;
  if (!CheckLists("ImageRealRenderAR", mesh, vertices, normals, view, proj)) return false;
  const bool withNormals = !normals.empty();
  if (!UploadMesh(mesh, vertices, withNormals ? &normals : nullptr)) return false;
  if (keepGLState == 0) SetDrawState(v2Layout);

  GLTechnique& t = MeshTechnique(shaderMain, isBgra, withNormals, v2Layout);
  // Only the first map is applied; further ones are ignored, and an empty list sets no uniforms
  // beyond the texture and the matrices.
  if (!uniformMaps.empty()) t.SetUniformMapV2(uniformMaps.front());
  t.SetTexture2D("tex", texture);
  SetMatrices(t, view, proj);
  DrawMesh(t, mesh, withNormals);
  if (!withNormals) DrawStrips(t, texture, vertices, mesh, fillThirdStrip);
  if (keepGLState == 0) EndDrawState();
  return true;
}
