// The context's 4:2:0 conversion shaders: packed texture to RGBA and RGBA to packed texture.
#include <array>
#include <initializer_list>

#include <glm/glm.hpp>

#include "core/frame/frame_transform.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_nearest_sampling.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "core/frame/yuv420.h"
#include "utils/log.h"

namespace {


// Integer arithmetic in floats: every value is a whole number well below 2^24.
const char kByteHelpers[] =
    "float idiv(float a, float b){ return floor((a + 0.5) / b); }\n";

// dims = (1 / w4, 1 / rows, w, h); type420 0 NV21, 1 NV12, 2 I420, 3 I420 with V first.
const char kFromFragment[] =
    "float byteAt(float row, float col){\n"
    "  float tx = idiv(col, 4.0);\n"
    "  vec4 t = texture2D(tex, vec2((tx + 0.5) * dims.x, (row + 0.5) * dims.y));\n"
    "  return dot(t, vec4(equal(vec4(col - tx * 4.0), vec4(0.0, 1.0, 2.0, 3.0))));\n"
    "}\n"
    "void main(){\n"
    "  vec2 uv = (mat * vec4(st - 0.5, 0.0, 1.0)).xy + 0.5;\n"
    "  float w = dims.z; float h = dims.w;\n"
    "  float px = clamp(floor(uv.x * w), 0.0, w - 1.0);\n"
    "  float py = clamp(floor(uv.y * h), 0.0, h - 1.0);\n"
    "  float Y = byteAt(py, px);\n"
    "  float cx = idiv(px, 2.0); float cy = idiv(py, 2.0);\n"
    "  float a; float b;\n"
    "#ifndef PLANAR_CHROMA\n"
    "    // both bytes of a pair sit in one texel: its first half for an even cx, else its second\n"
    "    float tc = idiv(cx, 2.0);\n"
    "    vec4 t = texture2D(tex, vec2((tc + 0.5) * dims.x, (h + cy + 0.5) * dims.y));\n"
    "    vec2 pair = cx - tc * 2.0 > 0.5 ? t.zw : t.xy;\n"
    "    a = pair.x; b = pair.y;\n"
    "#else\n"
    "    // a chroma row holds two plane rows of hw bytes: plane row c sits in row c / 2, half c % 2\n"
    "    float hw = idiv(w + 1.0, 2.0); float hh = idiv(h + 1.0, 2.0);\n"
    "    float r = floor(cy * 0.5); float r2 = floor((cy + hh) * 0.5);\n"
    "    a = byteAt(h + r, (cy - 2.0 * r) * hw + cx); b = byteAt(h + r2, (cy + hh - 2.0 * r2) * hw + cx);\n"
    "#endif\n"
    "  bool vFirst = type420 < 0.5 || type420 > 2.5;\n"
    "  float U = (vFirst ? b : a) - 0.5; float V = (vFirst ? a : b) - 0.5;\n"
    "  gl_FragColor = vec4(Y + 1.402 * V, Y - 0.344 * U - 0.714 * V, Y + 1.772 * U, 1.0);\n"
    "}\n";

// dims = (w4, rows, w, h); one fragment per texel of the packed target.
const char kToFragment[] =
    "vec3 rgbAt(float px, float py){\n"
    "  vec2 s = vec2((px + 0.5) / dims.z, (py + 0.5) / dims.w);\n"
    "  return texture2D(tex, (mat * vec4(s - 0.5, 0.0, 1.0)).xy + 0.5).rgb;\n"
    "}\n"
    "const vec3 kLuma = vec3(0.299, 0.587, 0.114);\n"
    "vec2 chromaOf(vec3 a, vec3 b, vec3 c, vec3 d){  // of a 2 x 2 block, row by row\n"
    "  vec3 m = 0.25 * (a + b + c + d);\n"
    "  return vec2(dot(m, vec3(-0.169, -0.331, 0.499)) + 0.5, dot(m, vec3(0.499, -0.418, -0.0813)) + 0.5);\n"
    "}\n"
    "vec2 chromaAt(float cx, float cy){\n"
    "  float x0 = 2.0 * cx; float y0 = 2.0 * cy;\n"
    "  float x1 = min(x0 + 1.0, dims.z - 1.0); float y1 = min(y0 + 1.0, dims.w - 1.0);\n"
    "  return chromaOf(rgbAt(x0, y0), rgbAt(x1, y0), rgbAt(x0, y1), rgbAt(x1, y1));\n"
    "}\n"
    "float lumaAt(float px, float py){\n"
    "  return dot(rgbAt(min(px, dims.z - 1.0), py), kLuma);\n"
    "}\n"
    "float chromaByte(float b, float cy){  // I420: one stream, U plane then V plane\n"
    "  float hw = idiv(dims.z + 1.0, 2.0); float hh = idiv(dims.w + 1.0, 2.0);\n"
    "  if (b >= 2.0 * hw) return 0.0;\n"
    "  // packed row cy holds plane rows 2 cy and 2 cy + 1 of the stream, U rows then V rows\n"
    "  float upper = step(hw, b);\n"
    "  float row = 2.0 * cy + upper;\n"
    "  bool second = row >= hh;\n"
    "  if (second) row -= hh;\n"
    "  vec2 c = chromaAt(b - upper * hw, row);\n"
    "  bool wantV = type420 > 2.5 ? !second : second;\n"
    "  return wantV ? c.y : c.x;\n"
    "}\n"
    "#ifdef ROW_PAIRS\n"
    "#if __VERSION__ >= 330\n"
    "layout(location = 1) out vec4 kelo_EvenRows;\n"
    "layout(location = 2) out vec4 kelo_OddRows;\n"
    "#define CHROMA_OUT gl_FragColor\n"
    "#define EVEN_OUT kelo_EvenRows\n"
    "#define ODD_OUT kelo_OddRows\n"
    "#else\n"
    "#define CHROMA_OUT gl_FragData[0]\n"
    "#define EVEN_OUT gl_FragData[1]\n"
    "#define ODD_OUT gl_FragData[2]\n"
    "#endif\n"
    "// one fragment per four columns of two rows: both rows' luma texels and their chroma texel from\n"
    "// the same eight fetches\n"
    "void main(){\n"
    "  vec2 f = floor(gl_FragCoord.xy);\n"
    "  float x = f.x * 4.0; float y = f.y * 2.0;\n"
    "  vec3 a0 = rgbAt(x, y); vec3 a1 = rgbAt(x + 1.0, y); vec3 a2 = rgbAt(x + 2.0, y); vec3 a3 = rgbAt(x + 3.0, y);\n"
    "  vec3 b0 = rgbAt(x, y + 1.0); vec3 b1 = rgbAt(x + 1.0, y + 1.0); vec3 b2 = rgbAt(x + 2.0, y + 1.0);\n"
    "  vec3 b3 = rgbAt(x + 3.0, y + 1.0);\n"
    "  EVEN_OUT = vec4(dot(a0, kLuma), dot(a1, kLuma), dot(a2, kLuma), dot(a3, kLuma));\n"
    "  ODD_OUT = vec4(dot(b0, kLuma), dot(b1, kLuma), dot(b2, kLuma), dot(b3, kLuma));\n"
    "  vec2 c0 = chromaOf(a0, a1, b0, b1); vec2 c1 = chromaOf(a2, a3, b2, b3);\n"
    "#ifdef PLANAR_CHROMA\n"
    "  CHROMA_OUT = vec4(c0.x, c1.x, c0.y, c1.y);  // two U bytes, then their two V bytes\n"
    "#else\n"
    "  CHROMA_OUT = type420 < 0.5 ? vec4(c0.y, c0.x, c1.y, c1.x) : vec4(c0.x, c0.y, c1.x, c1.y);\n"
    "#endif\n"
    "}\n"
    "#else\n"
    "void main(){\n"
    "  vec2 f = floor(gl_FragCoord.xy);\n"
    "  float x = f.x * 4.0;\n"
    "#ifdef PACK_LUMA\n"
    "    gl_FragColor = vec4(lumaAt(x, f.y), lumaAt(x + 1.0, f.y), lumaAt(x + 2.0, f.y), lumaAt(x + 3.0, f.y));\n"
    "#else\n"
    "    float cy = f.y - dims.w;\n"
    "#ifndef PLANAR_CHROMA\n"
    "      vec2 c0 = chromaAt(2.0 * f.x, cy); vec2 c1 = chromaAt(2.0 * f.x + 1.0, cy);\n"
    "      vec4 o = type420 < 0.5 ? vec4(c0.y, c0.x, c1.y, c1.x) : vec4(c0.x, c0.y, c1.x, c1.y);\n"
    "      float cr = 2.0 * idiv(dims.z + 1.0, 2.0);\n"
    "      gl_FragColor = o * step(vec4(x, x + 1.0, x + 2.0, x + 3.0) + 0.5, vec4(cr));\n"
    "#else\n"
    "      gl_FragColor = vec4(chromaByte(x, cy), chromaByte(x + 1.0, cy), chromaByte(x + 2.0, cy), chromaByte(x + 3.0, cy));\n"
    "#endif\n"
    "#endif\n"
    "}\n"
    "#endif\n";

// The planar chroma of the row-pair draw (two U then two V bytes a texel) split into a U and a
// V plane of four bytes a texel; dims = (1 / w4, 1 / h2) of the row-pair target.
const char kSplitFragment[] =
    "#if __VERSION__ >= 330\n"
    "layout(location = 1) out vec4 kelo_SecondPlane;\n"
    "#define FIRST_OUT gl_FragColor\n"
    "#define SECOND_OUT kelo_SecondPlane\n"
    "#else\n"
    "#define FIRST_OUT gl_FragData[0]\n"
    "#define SECOND_OUT gl_FragData[1]\n"
    "#endif\n"
    "void main(){\n"
    "  vec2 f = floor(gl_FragCoord.xy);\n"
    "  float v = (f.y + 0.5) * dims.y;\n"
    "  vec4 a = texture2D(tex, vec2((2.0 * f.x + 0.5) * dims.x, v));\n"
    "  vec4 b = texture2D(tex, vec2((2.0 * f.x + 1.5) * dims.x, v));\n"
    "  FIRST_OUT = vec4(a.xy, b.xy);\n"
    "  SECOND_OUT = vec4(a.zw, b.zw);\n"
    "}\n";

// Each layout's shader is compiled apart, so no fragment runs the fetches of another: llvmpipe,
// like many GPUs, runs both sides of a branch its lanes disagree on.
enum Variant {
  // The values index kVariantSources and kVariantKeys, so a new variant needs an entry at the same
  // position in both.
  kFromSemiPlanar,
  kFromPlanar,
  kToLuma,
  kToSemiPlanarChroma,
  kToPlanarChroma,
  kToSemiPlanarRowPairs,
  kToPlanarRowPairs,
  kSplitPlanes,
  kVariantCount
};

// One shader as a block of preprocessor lines and a body that several variants may share.
struct VariantSource {
  const char* defines;
  const char* body;
};
// An empty define block is a choice too: with kToFragment it selects the semi-planar chroma
// branch, since neither ROW_PAIRS, PACK_LUMA nor PLANAR_CHROMA is set.
constexpr VariantSource kVariantSources[kVariantCount] = {
    {"", kFromFragment},
    {"#define PLANAR_CHROMA\n", kFromFragment},
    {"#define PACK_LUMA\n", kToFragment},
    {"", kToFragment},
    {"#define PLANAR_CHROMA\n", kToFragment},
    {"#define ROW_PAIRS\n", kToFragment},
    {"#define ROW_PAIRS\n#define PLANAR_CHROMA\n", kToFragment},
    {"", kSplitFragment},
};
// Each variant has its own key in the context's technique table; two variants under one key would
// compete for one entry.
const auto& kVariantKeys = *new std::array<std::string, kVariantCount>{
    "m_from420_tech",      "m_from420_planar_tech",         "m_to420_tech",
    "m_to420_chroma_tech", "m_to420_planar_chroma_tech",    "m_to420_row_pairs_tech",
    "m_to420_planar_row_pairs_tech", "m_to420_split_planes_tech"};

// Looks the variant up in the context's techniques and supplies a builder for it. The builder
// holds a reference to source, which is valid because it points into a constant table.
GLTechnique& Technique(Variant v) {
  const VariantSource& source = kVariantSources[v];
  return *kelo::TechniqueNamed(g_context.m_techniques, kVariantKeys[v], {source.defines, source.body}, [&source] {
    auto made = std::make_shared<GLTechnique>();
    // The defines have to come first, because the body's conditional sections depend on them, and
    // idiv must be declared before the body calls it.
    made->SetFragmentShader(std::string(source.defines) + kByteHelpers + source.body);
    return made;
  });
}

// Modes 2 and 3 keep U and V in planes of their own.
bool Planar(int mode) { return mode >= 2; }

// Returns a reference to one vector that is never destroyed, so callers can hold it without
// copying.
const std::vector<float>& IdentityMatrix() {
  static const auto& identity = *new std::vector<float>(mat_s::Identity());
  return identity;
}

// Binds through GL directly and then registers the framebuffer as the current target; without the
// second step the library's record would still name the previous one.
void BindWithViewport(GLRenderTarget& target, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.getFBO());
  GLRenderTarget::updateCurRtt(target.getFBO());
  glViewport(0, 0, width, height);
}

// The packed planes converted into the bound target at its viewport; uv = mat * (st - 0.5) + 0.5
// picks each output pixel's source pixel.
void DrawFrom420(uint32_t texture, int width, int height, int mode, const std::vector<float>& mat) {
  // The sizes are those of the source image; the output size comes only from the viewport, so the
  // same draw can also scale.
  const Packed420 p(width, height);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  GLTechnique& tech = Technique(Planar(mode) ? kFromPlanar : kFromSemiPlanar);
  // The first two values are reciprocals that turn a texel index into a texture coordinate. For
  // 640x480 they are 1/160 and 1/720, since 480 luma rows are followed by 240 chroma rows.
  tech.SetUniform("dims", glm::vec4(1.f / float(p.w4), 1.f / float(p.rows), float(width), float(height)));
  tech.SetUniform("type420", float(mode));
  tech.SetTexture2D("tex", texture);
  tech.SetUniform("mat", mat);
  // A texel holds four separate bytes, not a colour, so blending neighbouring texels would mix
  // unrelated pixels. The object has to stay alive until the draw below is done.
  const kelo::NearestSampling nearest(texture, p.w4, p.rows);
  tech.DrawScreenQuad(true);
}

// A 4:2:0 buffer's planes waiting to be unpacked into the internal input target.
struct Pending420 {
  // A raw of 0 means that nothing waits, as GL gives no texture the name 0. Both are plain names
  // without ownership; the textures belong to the packed and the internal target.
  uint32_t packed = 0, raw = 0;
  int width = 0, height = 0, mode = 0;
};
// There is room for one waiting buffer only: a newer one replaces it, and the older planes are
// then never unpacked.
Pending420 g_pending;
bool g_defer_unpack = false;

// The result may refer into the context, so it is meant for immediate use and not to be kept
// across changes of the matrix.
const std::vector<float>& InputMatrix(const KeloContext& c) {
  return c.m_tex_mat.enabled ? c.m_tex_mat.matrix : IdentityMatrix();
}

}  // namespace

// Converts the packed planes into the internal input target at the working size, whatever the
// source size, and returns its texture, or 0 without a target or for an empty size. The internal
// target stays bound afterwards with its viewport.
uint32_t KeloContext::RenderFrom420Texture(uint32_t texture, int width, int height, int mode) {
  std::shared_ptr<GLRenderTarget> internal = SetInternalInputContext(g_image_w, g_image_h);
  if (!internal || width <= 0 || height <= 0) return 0;
  BindWithViewport(*internal, g_image_w, g_image_h);
  DrawFrom420(texture, width, height, mode, InputMatrix(*this));
  return internal->getTex();
}

namespace kelo {

// Changes only how later buffers are treated. Planes that already wait keep waiting until they are
// resolved, dropped or replaced.
void SetDefer420Unpack(bool on) { g_defer_unpack = on; }

// Gives the same texture name on both routes; only the moment when its pixels are written differs.
// A caller that turned waiting on must therefore resolve before something samples that texture.
uint32_t Defer420Unpack(uint32_t packed, int width, int height, int mode) {
  KeloContext& c = g_context;
  // Cleared before the choice below, so that an older waiting buffer cannot later overwrite the
  // pixels of this one.
  g_pending = Pending420{};
  if (!g_defer_unpack || c.m_use_multibuffer) return c.RenderFrom420Texture(packed, width, height, mode);
  std::shared_ptr<GLRenderTarget> internal = c.SetInternalInputContext(c.g_image_w, c.g_image_h);
  if (!internal || width <= 0 || height <= 0) return 0;
  // The same target and state as after the unpacking pass.
  BindWithViewport(*internal, c.g_image_w, c.g_image_h);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  // The matrix and the working size are not stored here. They are read again when the planes are
  // unpacked or drawn, so they have to stay unchanged until then.
  g_pending = {packed, internal->getTex(), width, height, mode};
  return g_pending.raw;
}

// Forgets the planes without drawing, so the internal target keeps the pixels of an earlier frame.
void DropPendingRawInput() { g_pending = Pending420{}; }

// Does nothing when no planes wait, so it can be called ahead of any reader, and a second call in
// a row costs no second pass.
void ResolveRawInput() {
  if (g_pending.raw == 0) return;
  // Copied out because the global record is emptied before the draw; from then on the planes no
  // longer count as waiting.
  const Pending420 p = g_pending;
  g_pending = Pending420{};
  // RenderFrom420Texture rebinds the framebuffer and changes the viewport, so the state of whoever
  // asked for the input is saved around it.
  GLState::PushFBO();
  GLState::saveFrame();
  g_context.RenderFrom420Texture(p.packed, p.width, p.height, p.mode);
  GLState::PopFBO();
  GLState::loadFrame();
}

// Merges the unpacking pass and the input pass into one draw. The planes still count as waiting
// afterwards, so a later ResolveRawInput can fill the internal target as well.
bool DrawPendingRawInput(uint32_t input, const glm::vec4& ar_mat) {
  KeloContext& c = g_context;
  // Without waiting planes the texture's own pixels are current, and another input has nothing to
  // do with these planes; the caller then draws in the usual way.
  if (g_pending.raw == 0 || input != g_pending.raw) return false;
  // Only where every output pixel lands on one pixel of the internal target and that on one
  // source pixel: there the unpacked texel read back is the value converted here.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // ar_mat holds the two columns of a 2x2 matrix, x and y the first, z and w the second; the rest
  // is identity, so only the plane turns.
  const glm::mat4 turn(glm::vec4(ar_mat.x, ar_mat.y, 0.f, 0.f), glm::vec4(ar_mat.z, ar_mat.w, 0.f, 0.f),
                       glm::vec4(0.f, 0.f, 1.f, 0.f), glm::vec4(0.f, 0.f, 0.f, 1.f));
  // The first of two steps: the viewport through the turn must match the working size. The next
  // check takes the working size through the input matrix to the source size. If either step would
  // scale, one direct draw could differ from two passes.
  if (CentredSourceSize(&turn[0][0], viewport[2], viewport[3]) != glm::ivec2(c.g_image_w, c.g_image_h)) return false;
  const std::vector<float>& input_mat = InputMatrix(c);
  if (CentredSourceSize(input_mat, c.g_image_w, c.g_image_h) != glm::ivec2(g_pending.width, g_pending.height))
    return false;
  // One vector reused by all calls and overwritten each time, which spares an allocation per
  // frame.
  static auto& composite = *new std::vector<float>(16);
  // The right-hand factor acts first: an output position is turned into the internal target, then
  // taken by the input matrix into the source. A plain product is enough because both passes work
  // around the centre, so the added and subtracted 0.5 between them cancel.
  const glm::mat4 both = glm::mat4(input_mat[0], input_mat[1], input_mat[2], input_mat[3], input_mat[4], input_mat[5],
                                   input_mat[6], input_mat[7], input_mat[8], input_mat[9], input_mat[10],
                                   input_mat[11], input_mat[12], input_mat[13], input_mat[14], input_mat[15]) *
                         turn;
  // Flattened column by column, the order in which input_mat is read above: entry 7 is column 1,
  // row 3.
  for (int i = 0; i < 16; ++i) composite[size_t(i)] = both[i / 4][i % 4];
  DrawFrom420(g_pending.packed, g_pending.width, g_pending.height, g_pending.mode, composite);
  return true;
}

}  // namespace kelo

namespace {

// Calls use the first one, two or three entries, so a target can take at most two extra
// attachments.
const GLenum kDrawBuffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};

// The context's own output matrix wins, then the default orientation, then identity, each used
// only if the one before is not enabled.
const std::vector<float>& OutputMatrix(const KeloContext& c) {
  const mat_s& fallback = DefaultOutputOrientation();
  return c.m_out_mat.enabled ? c.m_out_mat.matrix : fallback.enabled ? fallback.matrix : IdentityMatrix();
}

// Shared by the pack variants, whose shader computes its sampling positions from the image size in
// the last two parts of dims. Unlike in DrawFrom420, the first two are plain sizes and not
// reciprocals.
void SetPackUniforms(GLTechnique& tech, uint32_t texture, int width, int height, int mode,
                     const std::vector<float>& m) {
  const Packed420 p(width, height);
  tech.SetUniform("dims", glm::vec4(float(p.w4), float(p.rows), float(width), float(height)));
  tech.SetUniform("type420", float(mode));
  tech.SetTexture2D("tex", texture);
  tech.SetUniform("mat", m);
}

}  // namespace

namespace kelo {

// Binds target with extra as its further colour attachments, drawing into all of them.
void BindWithAttachments(GLRenderTarget& target, int width, int height,
                         std::initializer_list<const GLRenderTarget*> extra) {
  // The extra textures are attached to the target's own framebuffer and would stay there, so every
  // use has to be followed by DetachExtra while that framebuffer is still bound.
  BindWithViewport(target, width, height);
  GLenum attachment = GL_COLOR_ATTACHMENT1;
  for (const GLRenderTarget* t : extra)
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment++, GL_TEXTURE_2D, t->getTex(), 0);
  // Output i of the shader goes to attachment i; without this call only the first attachment would
  // receive pixels.
  glDrawBuffers(GLsizei(extra.size() + 1), kDrawBuffers);
}

// The bound framebuffer back to its one attachment.
void DetachExtra(size_t count) {
  // count must equal the number of extras attached before. Left attached, they would still be part
  // of this framebuffer when a later pass binds the same target.
  glDrawBuffers(1, kDrawBuffers);
  for (size_t i = 0; i < count; ++i)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT1 + i), GL_TEXTURE_2D, 0, 0);
}

// For 1280x720 in NV12 it fills three targets of 320x360 texels: chroma, even luma rows and odd
// luma rows. I420 adds two planes of 160x360 texels, each row being 640 bytes. On success the last
// target drawn to stays bound, so a reader has to bind each one itself.
bool PackRowPairs(uint32_t texture, int width, int height, int mode, RowPairTargets& out) {
  out = RowPairTargets{};
  const bool planar = Planar(mode);
  // I420 needs a width divisible by 8 because the plane targets are half of width / 4 texels wide:
  // a width of 12 gives 3 texels, which cannot be halved. For refused sizes the caller still has
  // RenderTo420.
  if (width <= 0 || height <= 0 || width % (planar ? 8 : 4) != 0 || height % 2 != 0) return false;
  GLint buffers = 0, attachments = 0;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &buffers);
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
  // The first draw writes chroma, even and odd rows together, so three outputs are the minimum for
  // all modes.
  if (buffers < 3 || attachments < 3) return false;
  KeloContext& c = g_context;
  static const auto& kNames =
      *new std::array<std::string, 5>{"g_rtt_420_chroma_rows", "g_rtt_420_even_luma_rows", "g_rtt_420_odd_luma_rows",
                                      "g_rtt_420_first_plane", "g_rtt_420_second_plane"};
  // In the same order as kNames. The first three are needed in each mode, the last two only for
  // planar output, where the loop runs to 5.
  std::shared_ptr<GLRenderTarget>* targets[5] = {&out.chroma, &out.even, &out.odd, &out.first_plane,
                                                 &out.second_plane};
  const int w4 = width / 4, h2 = height / 2;
  for (int i = 0; i < (planar ? 5 : 3); ++i) {
    // The planes hold half as many bytes a row as the luma rows.
    *targets[i] = c.CheckAndCreateRTT(kNames[i], i < 3 ? w4 : w4 / 2, h2, 0, 0, false, GL_RGBA8);
    if (!*targets[i]) {
      // Targets obtained so far are released again, so that the caller never sees a half-filled
      // set.
      out = RowPairTargets{};
      return false;
    }
  }
  // As for the packed target: planes not unpacked by the output conversion never will be.
  DropPendingRawInput();
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  // The order is tied to the shader: chroma is output 0, even rows output 1 and odd rows output 2.
  // Exchanging the last two would swap neighbouring luma rows.
  BindWithAttachments(*out.chroma, w4, h2, {out.even.get(), out.odd.get()});
  const std::vector<float>& m = OutputMatrix(c);
  // The texture is described by its size before the output matrix turns it, which can differ from
  // the width and height being packed.
  const glm::ivec2 source = CentredSourceSize(m, width, height);
  bool drawn = false;
  {
    // The enclosing block ends this object's life before the attachments are removed and the split
    // draw sets up its own sampling.
    const NearestSampling nearest(texture, source.x, source.y);
    GLTechnique& tech = Technique(planar ? kToPlanarRowPairs : kToSemiPlanarRowPairs);
    SetPackUniforms(tech, texture, width, height, mode, m);
    drawn = tech.DrawScreenQuad(true);
  }
  // Runs whether or not the draw succeeded, so the chroma target's framebuffer has one attachment
  // again in either case.
  DetachExtra(2);
  if (drawn && planar) {
    // Mode 3 keeps V first in the stream.
    GLRenderTarget& first = mode == 3 ? *out.second_plane : *out.first_plane;
    // The split shader writes U to its first output and V to its second. Exchanging the targets
    // for mode 3 puts V into first_plane, so the read-back can copy the planes in stream order
    // without looking at the mode.
    GLRenderTarget& second = mode == 3 ? *out.first_plane : *out.second_plane;
    BindWithAttachments(first, w4 / 2, h2, {&second});
    // Each chroma texel carries two U and two V bytes, so blended neighbours would corrupt both
    // planes.
    const NearestSampling nearest(out.chroma->getTex(), w4, h2);
    GLTechnique& split = Technique(kSplitPlanes);
    // Reciprocal sizes of the chroma target; the last two parts are not read. Output column 0
    // takes texels 0 and 1, (U0, U1, V0, V1) and (U2, U3, V2, V3), and writes U0 to U3 into one
    // plane and V0 to V3 into the other.
    split.SetUniform("dims", glm::vec4(1.f / float(w4), 1.f / float(h2), 0.f, 0.f));
    split.SetTexture2D("tex", out.chroma->getTex());
    drawn = split.DrawScreenQuad(true);
    DetachExtra(1);
  }
  // A failed draw clears the set as well, so non-null targets go together with a result of true.
  if (!drawn) out = RowPairTargets{};
  return drawn;
}

}  // namespace kelo

// Packs the whole image into one target for sizes and strides that the row-pair route does not
// take. The packed target stays bound at the end, which RenderTo420AndReadBack relies on for its
// glReadPixels.
void KeloContext::RenderTo420(uint32_t texture, int width, int height, int mode) {
  // The packed target is about to be overwritten: planes not unpacked by now never will be.
  kelo::DropPendingRawInput();
  std::shared_ptr<GLRenderTarget> packed = SetNV21Context(width, height);
  if (!packed) return;
  const Packed420 p(width, height);
  BindWithViewport(*packed, p.w4, p.rows);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  const std::vector<float>& m = OutputMatrix(*this);
  const glm::ivec2 source = kelo::CentredSourceSize(m, width, height);
  // Declared outside the loop so that it covers both draws, which sample the same texture.
  const kelo::NearestSampling nearest(texture, source.x, source.y);
  // The luma rows, then the chroma rows, each a quad over its own rows of the packed target.
  const struct {
    // For 1280x720 the luma quad covers rows 0 to 719 and the chroma quad rows 720 to 1079, both
    // 320 texels wide.
    Variant variant;
    int first_row, rows;
  } draws[] = {{kToLuma, 0, height}, {Planar(mode) ? kToPlanarChroma : kToSemiPlanarChroma, height, p.h2}};
  for (const auto& d : draws) {
    GLTechnique& tech = Technique(d.variant);
    // Luma and chroma are separate programs, and uniforms belong to a program, so they are set for
    // each draw.
    SetPackUniforms(tech, texture, width, height, mode, m);
    // gl_FragCoord counts from the target's origin and not from the viewport's, so the chroma
    // shader sees rows from height upwards and subtracts the image height to get its own row.
    glViewport(0, d.first_row, p.w4, d.rows);
    tech.DrawScreenQuad(true);
  }
  // The loop leaves the viewport on the chroma rows; this widens it to the whole packed target
  // again.
  glViewport(0, 0, p.w4, p.rows);
}
