// The lip masks: the lip mesh drawn into a square crop around the lips, read back through the
// CPU segmenter, and the highlight, gloss and occlusion passes over the same crop.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_create_texture.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "modules/makeup/lip_mask_api.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_mask_gl.h"
#include "modules/webgl/ngl_namespaces.h"
#include "utils/kept_key.h"
#include "utils/log.h"

using namespace kelo::makeup;

// A name the GL layer takes as a string, made once per use, so a warm call allocates nothing.
#define LIP_NAME(text) \
  ([]() -> const std::string& { static const std::string& name = kelo::KeptText(text); return name; }())

namespace {

// Shared by the whole-call timers of the three LipMaskGetTexture2 entry points, so their totals
// appear under one label.
constexpr const char kTimer[] = "LipMaskGetTexture2";
// Four extra points of x and y, appended after the lip landmarks as the last four vertices of the
// mesh.
constexpr size_t kExtraFloats = 8;
constexpr float kCoordinateLimit = 1.0e7f;  // keeps the box edges inside int
// Landmark numbers of the two mouth corners; BuildLipMesh compares them to tell whether the mouth
// lies more across or more along the image.
constexpr int kOrientationA = 46, kOrientationB = 52;
constexpr float kStandardUVThreshold = 0.5f;

struct LipLayout {
  // Counted in landmarks, not floats: layout 0 needs 2 * (145 + 64) = 418 values, the other 2 *
  // (133 + 56) = 378.
  int first, count;
};
// Layout 0 reads landmarks 145 to 208, any other 133 to 188.
LipLayout LayoutOf(int layout) { return layout == 0 ? LipLayout{145, 64} : LipLayout{133, 56}; }

// The square lip box in input pixels, its first column and row and its side.
struct LipBox {
  // Both edges are inclusive, so side is x1 - x0 + 1. The box is not clipped to the image: edges
  // may be negative or lie past the last column or row.
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0, side = 0;
};

// What one call builds, kept so a warm call allocates nothing.
struct LipScratch {
  // Points are interleaved pixel coordinates. Vertices are what gets uploaded, and their layout
  // differs between the lip mesh and the lip polygon.
  std::vector<float> points, vertices;
  std::vector<uint32_t> indices;
  // RGBA bytes of the crop for the segmenter. ZeroReadBacks must size both before ReadCrop writes
  // into them.
  std::vector<uint8_t> pixels, reference;
};
// One instance serves all the mask functions and is never destroyed, so its contents hold only
// until the next mask call and two calls must not overlap.
LipScratch& Scratch() {
  static auto& scratch = *new LipScratch();
  return scratch;
}

// Sequential named stages inside the whole call's timer: each stops where the next starts.
class StageTimers {
 public:
  // Stops whichever stage is still open, so the early returns of the mask functions need no stop
  // of their own.
  ~StageTimers() { Next(nullptr); }
  void Next(const char* stage) {
    if (open_) VKAI_StackTimeProfileStop(open_);
    // Keeps just the pointer, so a stage name has to outlive its stage; the callers pass literals.
    open_ = stage;
    if (open_) VKAI_StackTimeProfileStart(open_);
  }

 private:
  const char* open_ = nullptr;
};

// Returns false so that one statement can log and leave: in BuildLipMesh it is the failure result,
// and in the functions returning a texture name it converts to 0.
bool Refuse(const char* who, const char* what) {
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {}; no lip mask", who, what);
  return false;
}

// Rejects NaN and infinity as well as large values. At the limit the extent is 2e7 and the margin
// about 3.3e6, so the edges stay near 1.3e7 and, even after the box is squared, far inside the
// range of int.
bool Usable(float v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit; }

// The box of Parts of the lip extent: a sixth of the extent on each side, the shorter side grown
// to the longer, rows (columns) added first on the low side.
LipBox SquareBox(const float* xy, size_t points, int width, int height) {
  // The starting values also bound the result: the minimum never exceeds the last column and the
  // maximum never falls below 0. With at least one point the extent is therefore never negative,
  // and the side is at least 1 even if all points coincide.
  float xMin = float(width - 1), xMax = 0, yMin = float(height - 1), yMax = 0;
  for (size_t i = 0; i < points; ++i) {
    const float x = xy[2 * i], y = xy[2 * i + 1];
    if (x < xMin) xMin = x;
    if (x > xMax) xMax = x;
    if (y < yMin) yMin = y;
    if (y > yMax) yMax = y;
  }
  // Lips from x 300 to 420 and y 500 to 560 have margins of 20 and 10, giving columns 280 to 440
  // and rows 490 to 570. That is 161 by 81, so 40 rows are added at each end and the box becomes
  // rows 450 to 610 with side 161.
  const float mx = (xMax - xMin) / 6.0f, my = (yMax - yMin) / 6.0f;
  LipBox b;
  // Floor, not a plain cast, because a cast rounds towards zero and would move a negative edge
  // such as -0.5 to 0 instead of -1.
  b.x0 = int(std::floor(xMin - mx));
  b.x1 = int(std::floor(xMax + mx));
  b.y0 = int(std::floor(yMin - my));
  b.y1 = int(std::floor(yMax + my));
  const int w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
  if (w > h) {
    // The two halves always add up to the full difference: for 5 missing rows the low side takes 3
    // and the high side 2, so the height equals the width exactly.
    b.y0 -= (w - h + 1) / 2;
    b.y1 += (w - h) / 2;
    b.side = w;
  } else {
    b.x0 -= (h - w + 1) / 2;
    b.x1 += (h - w) / 2;
    b.side = h;
  }
  return b;
}

// The calling item's own target of name, width by height, or null (logged): what the masks draw
// and hand back stays the caller's, whoever calls after.
GLRenderTarget* LipTarget(const std::string& name, int width, int height, const char* who) {
  // The shared pointer returned here ends with this statement; the raw pointer stays good only as
  // long as the caller's namespace keeps the target.
  GLRenderTarget* t =
      g_context.CheckAndCreateRTTIn(kelo::webgl::CallerNamespace().targets, name, width, height, 0, 0, false, GL_RGBA8)
          .get();
  if (!t) KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: no render target \"{}\"", who, name);
  return t;
}

// The crop target of name, S by S.
GLRenderTarget* CropTarget(const std::string& name, int side, const char* who) {
  return LipTarget(name, side, side, who);
}

// Works on whatever target is bound, so bind first. The viewport set here also serves the draw
// that follows.
void ClearTo(int side, float r, float g, float b, float a) {
  glViewport(0, 0, side, side);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
}

uint32_t UnitQuad(const std::string& key) {
  static constexpr float kQuad[8] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
  // A key seen for the first time inserts 0, which marks the buffer as not made yet; the reference
  // then stores the new name in the map, so later calls reuse it.
  uint32_t& vbo = g_context.m_vbos[key];
  if (vbo == 0) vbo = GLBuffer::createArrayBuffer(kQuad, sizeof(kQuad), GL_STATIC_DRAW);
  return vbo;
}

// Expects the target, viewport, textures and uniforms to be set already. The four corners run
// round the square, the order a triangle fan needs.
void DrawQuad(GLTechnique& t, const char* attribute, uint32_t vbo) {
  t.SetVertexPointer(attribute, 2, GL_FLOAT, 0, 0, nullptr);
  t.Draw(vbo, GL_TRIANGLE_FAN, 4);
}

// A separable pass pair: first into second along x, then back into first along y; draw draws
// into the bound target once the pass's source and direction are set on t.
template <class Draw>
void SeparablePair(GLTechnique& t, GLRenderTarget* first, GLRenderTarget* second, Draw draw) {
  const struct {
    GLRenderTarget* into;
    GLRenderTarget* from;
    // Selects the blur axis. The result ends up in first, whose original content is lost, while
    // second holds the half-blurred stage. Neither pass reads the target it draws into, and first
    // is still bound on return.
    glm::vec2 offset;
  } passes[] = {{second, first, {1.0f, 0.0f}}, {first, second, {0.0f, 1.0f}}};
  for (const auto& pass : passes) {
    pass.into->bind();
    t.SetTexture2D("tex_color", pass.from->getTex());
    t.SetUniform("offset", pass.offset);
    draw();
  }
}

// The calling item's technique of a kind, made from its varying and texts, and found again only
// for those; built-in texts become strings only when it is made.
GLTechnique& QuadTechnique(const char* kind, const char* varying, std::string_view vs, std::string_view fs) {
  // The varying is part of the key along with the two texts, because techniques of one kind could
  // differ in it alone.
  return *kelo::TechniqueOfTexts(kelo::webgl::CallerNamespace().techniques, kind, {varying, vs, fs}, [&] {
    auto made = std::make_shared<GLTechnique>();
    made->SetVarying(varying);
    made->SetVertexShader(std::string(vs));
    made->SetFragmentShader(std::string(fs));
    return made;
  });
}

// The calling item's lip mesh technique of a kind and the two texts.
GLTechnique& MeshTechnique(const char* kind, const std::string& vs, const std::string& fs) {
  // The varyings are the same for all mesh techniques, so the two shader texts are enough to tell
  // them apart. An item that changes a shader gets a technique made from the new text.
  return *kelo::TechniqueOfTexts(kelo::webgl::CallerNamespace().techniques, kind, {vs, fs}, [&] {
    auto made = std::make_shared<GLTechnique>();
    made->SetVarying("vec2 st1;");
    made->SetVarying("vec2 st2;");
    made->SetVertexShader(vs);
    made->SetFragmentShader(fs);
    return made;
  });
}

// The uploaded lip mesh of one call.
struct LipMesh {
  LipBox box;
  // Number of vertices, not bytes; DrawCrop derives from it where the second coordinate set
  // begins.
  size_t vertices = 0;
  // 1 when the mouth corners are further apart in x than in y, otherwise 0; passed on to the
  // segmenter.
  int horizontal = 0;
  uint32_t vbo = 0, ebo = 0;
  // Origin and size of the crop as fractions of the input image, for the mesh shader's "aabb_xy"
  // and "aabb_wh".
  glm::vec2 boxXY{0.0f}, boxWH{0.0f};
};

}  // namespace

// State is kept per owner, so the mesh lists, shaders and box set up by one item are not those
// another item draws with.
LipMaskState& CMakeup::Lips() { return kelo::webgl::KeptFor<LipMaskState>(kelo::webgl::CurrentOwner()); }

// Has to run before the first mask call of the same item: with nothing stored, BuildLipMesh
// refuses because the coordinate count does not match. Nothing is checked here, since how many
// coordinates are right depends on the layout of each later call.
void CMakeup::LipMaskInit(const std::vector<int>& indices, const std::vector<float>& uv,
                          const std::vector<float>& uvStandard, const std::string& vertexShader,
                          const std::string& fragmentShader) {
  LipMaskState& lips = Lips();
  // A caller may hand back the stored list itself; then there is nothing to copy. The two lines
  // below do the same.
  if (&indices != &lips.ebo) lips.ebo = indices;
  if (&uv != &lips.uv) lips.uv = uv;
  if (&uvStandard != &lips.uvStandard) lips.uvStandard = uvStandard;
  lips.fragmentShader = fragmentShader;
  lips.vertexShader = vertexShader;
}

namespace {

// Checks the input, builds the mesh (lip points, then the extra points, swapped pairwise for a
// mirrored input when swapExtra), stores the box in aabb and uploads the mesh under bufferKey.
bool BuildLipMesh(const char* who, const std::vector<float>& landmarks, int width, int height,
                  const std::vector<float>& extra, int layout, const std::vector<float>& uv,
                  const std::vector<int>& indices, bool swapExtra, const char* bufferKey,
                  std::vector<float>& aabb, LipMesh& mesh) {
  // Both sizes are divisors for every normalised coordinate below, so this comes before anything
  // else.
  if (width <= 0 || height <= 0) return Refuse(who, "the image size is not above 0");
  const LipLayout lips = LayoutOf(layout);
  // Reaching the last lip landmark also covers mouth corners 46 and 52, which lie below either
  // first landmark, so they need no length check of their own.
  const size_t need = 2 * size_t(lips.first + lips.count);
  if (landmarks.size() < need) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} landmark values, the layout needs {}; no lip mask", who,
          landmarks.size(), need);
    return false;
  }
  if (extra.size() != kExtraFloats) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} extra point values, not {}; no lip mask", who, extra.size(),
          kExtraFloats);
    return false;
  }
  // Layout 0 gives 64 + 4 = 68 vertices and needs 136 coordinate values; the other gives 56 + 4 =
  // 60 and needs 120. A list made for one layout is thus refused with the other.
  const size_t n = size_t(lips.count) + kExtraFloats / 2;
  if (uv.size() != 2 * n) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} lip coordinates for {} vertices; no lip mask", who, uv.size(), n);
    return false;
  }
  if (indices.empty() || indices.size() % 3 != 0) return Refuse(who, "the lip triangle list is empty or ragged");
  // Checked on the signed values before they are copied to unsigned ones. An index past the end,
  // such as 60 with 60 vertices, would make the draw read beyond the buffer.
  for (int index : indices)
    if (index < 0 || size_t(index) >= n) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: lip index {} is outside the {} vertices; no lip mask", who, index, n);
      return false;
    }
  // Only the landmarks that enter the mesh, the box or the orientation are tested; the remaining
  // ones may hold anything.
  const float* lipXY = landmarks.data() + 2 * lips.first;
  for (size_t i = 0; i < 2 * size_t(lips.count); ++i)
    if (!Usable(lipXY[i])) return Refuse(who, "a lip landmark is not a finite coordinate");
  for (int p : {kOrientationA, kOrientationB})
    if (!Usable(landmarks[2 * p]) || !Usable(landmarks[2 * p + 1]))
      return Refuse(who, "a mouth corner is not a finite coordinate");
  for (float v : extra)
    if (!Usable(v)) return Refuse(who, "an extra point is not a finite coordinate");
  // Finite is enough here, as these values go to the vertex buffer unchanged and never take part
  // in the conversion to int.
  for (float v : uv)
    if (!std::isfinite(v)) return Refuse(who, "a lip coordinate is not finite");

  LipScratch& s = Scratch();
  s.points.assign(lipXY, lipXY + 2 * lips.count);
  // Float index where the extra points begin, taken before they are appended; the swaps below
  // count from it.
  const size_t e = s.points.size();
  s.points.insert(s.points.end(), extra.begin(), extra.end());
  // Exchanges the first extra point with the second and the third with the fourth, so A, B, C, D
  // becomes B, A, D, C. The texture coordinates keep their order, so each swapped point takes its
  // partner's coordinates.
  if (swapExtra) {
    std::swap_ranges(s.points.begin() + long(e), s.points.begin() + long(e + 2), s.points.begin() + long(e + 2));
    std::swap_ranges(s.points.begin() + long(e + 4), s.points.begin() + long(e + 6), s.points.begin() + long(e + 6));
  }
  // The box follows the lip landmarks alone; the extra points do not widen it and may fall outside
  // the crop.
  mesh.box = SquareBox(lipXY, size_t(lips.count), width, height);
  const LipBox& b = mesh.box;
  // Order is left, right, top row, bottom row, not two corner pairs. This writes straight into the
  // item's stored box, so it has already changed if a later step of the same call fails.
  aabb.assign({float(b.x0) / float(width), float(b.x1) / float(width), float(b.y0) / float(height),
               float(b.y1) / float(height)});
  mesh.boxXY = {float(b.x0) / float(width), float(b.y0) / float(height)};
  // Uses the full side, one more than the distance between the inclusive edges: with side 161 in
  // an image 720 wide, the width is 161 / 720, about 0.224.
  mesh.boxWH = {float(b.side) / float(width), float(b.side) / float(height)};
  const float* a = landmarks.data() + 2 * kOrientationA;
  const float* c = landmarks.data() + 2 * kOrientationB;
  // Compares pixel distances before normalising, so the image's aspect ratio does not distort the
  // answer. A tie counts as not horizontal.
  mesh.horizontal = std::fabs(a[0] - c[0]) > std::fabs(a[1] - c[1]) ? 1 : 0;

  // All positions come first and all texture coordinates after them, the layout DrawCrop's two
  // vertex pointers rely on.
  s.vertices.clear();
  for (size_t i = 0; i < n; ++i) {
    s.vertices.push_back(s.points[2 * i] / float(width));
    s.vertices.push_back(s.points[2 * i + 1] / float(height));
  }
  s.vertices.insert(s.vertices.end(), uv.begin(), uv.end());
  // Copied to 32-bit unsigned values to match the GL_UNSIGNED_INT type of the draw; the size of
  // this list is also the draw's index count.
  s.indices.assign(indices.begin(), indices.end());
  mesh.vertices = n;
  // A later, larger mesh re-specifies the named buffers rather than overflowing them.
  mesh.vbo = GLBuffer::UpdateManagedArrayBuffer(bufferKey, 0, uint32_t(s.vertices.size() * sizeof(float)),
                                                s.vertices.data());
  mesh.ebo = GLBuffer::UpdateManagedIndexBuffer(bufferKey, 0, uint32_t(s.indices.size() * sizeof(uint32_t)),
                                                s.indices.data());
  return true;
}

struct Sampler {
  const char* name;
  uint32_t texture;
};

// Inputs of one crop pass, then the draw into the bound target after clearing it.
void DrawCrop(GLTechnique& t, const LipMesh& mesh, std::initializer_list<Sampler> samplers, float useSecond,
              int side) {
  // Bind the target before calling. The mesh must come from the latest BuildLipMesh, because the
  // index count is taken from the shared scratch and not from the mesh.
  t.SetVertexPointer("uv1", 2, GL_FLOAT, 0, 0, nullptr);
  // Skips one pair of floats per vertex: 68 vertices put the second set at byte 544.
  t.SetVertexPointer("uv2", 2, GL_FLOAT, 0, 0, reinterpret_cast<const void*>(8 * mesh.vertices));
  for (const Sampler& s : samplers) t.SetTexture2D(s.name, s.texture);
  t.SetUniform("aabb_xy", mesh.boxXY);
  t.SetUniform("aabb_wh", mesh.boxWH);
  // A negative value means the shader takes no such input, and the uniform is left alone.
  if (useSecond >= 0) t.SetUniform("use_second", useSecond);
  t.SetIndexBuffer(mesh.ebo, nullptr, GL_UNSIGNED_INT);
  // Transparent black outside the mesh, so pixels the lips do not cover read back as zero, alpha
  // included.
  ClearTo(side, 0, 0, 0, 0);
  t.Draw(mesh.vbo, GL_TRIANGLES, int32_t(Scratch().indices.size()));
}

// Reads the target that is bound at the moment, so it belongs directly after the draw it is meant
// for. The buffer must already hold side * side * 4 bytes, as glReadPixels does not know its
// length. Four-byte pixels keep rows aligned to 4, so there is no padding.
void ReadCrop(std::vector<uint8_t>& into, int side) {
  glFlush();
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, into.data());
}

// Zeroing matters as well as sizing: when no second mask is drawn, the reference goes to the
// segmenter as all zeros and not as the pixels of an earlier call. Memory already allocated is
// reused.
void ZeroReadBacks(int side) {
  LipScratch& s = Scratch();
  s.pixels.assign(size_t(side) * size_t(side) * 4, 0);
  s.reference.assign(size_t(side) * size_t(side) * 4, 0);
}

// Dereferences at once, so the mask functions check their textures for null before they get here.
uint32_t TextureOf(GLTexture* t) { return t->GetTexture(0, false); }

}  // namespace

// Uploads result into the caller's lip-mask texture, made when it has none; its name, or 0
// (logged) when there is no texture or no result.
static uint32_t UploadLipMask(const unsigned char* result, int side, const char* who) {
  if (!result) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the lip segmenter gave no result", who);
    return 0;
  }
  const std::string& name = LIP_NAME("g_lip_mask_texture");
  const GLRenderTarget* mask = CropTarget(name, side, who);
  if (!mask || mask->getTex() == 0) {
    // The line hosts have always looked for, beside the one naming the caller; a target left
    // without its texture is not kept, so the next call makes it again.
    KLOGE(LOG_MODULE_KELO_MAKEUP, "lipmask create tex error!!!!!!");
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: no lip mask", who);
    // The name outlives the entry because it refers to a string kept for good, not to the map's
    // own key.
    if (mask) kelo::webgl::CallerNamespace().targets.erase(name);
    return 0;
  }
  glBindTexture(GL_TEXTURE_2D, mask->getTex());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Replaces the pixels in place. While the target is kept, the same item gets the same texture
  // name from call to call, and a name handed out earlier then shows the newest mask.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, result);
  return mask->getTex();
}

namespace {

struct CropCall {
  const char* who;
  // Each entry point uploads its mesh under its own name, so the buffers of the different forms
  // stay apart.
  const char* bufferKey;
  // Turns on two things: the swap of the extra points for a mirrored input, and the direct return
  // of the crop for lip type 6.
  bool native;
};

}  // namespace

// Builds the mesh, draws the lip crop, reads it back, optionally draws and reads a second crop as
// reference, runs the segmenter on the CPU and uploads its result. Returns the mask's texture
// name, or 0 on failure.
static unsigned int LipMaskThroughSegmenter(CMakeup& m, const CropCall& call, const std::vector<float>& landmarks,
                                            unsigned int input, int width, int height, int secondPass,
                                            const std::vector<float>& extra, GLTexture* mask,
                                            GLTexture* secondMask, int lipType, int layout) {
  kelo::StackTimer whole(kTimer);
  StageTimers stage;
  stage.Next("stage1");
  // The second mask may be null as long as no second pass is asked for.
  if (!mask || (secondPass && !secondMask)) return Refuse(call.who, "a mask texture is missing");
  const bool mirrored = call.native && g_context.m_buf_mat.enabled && g_context.m_buf_mat.flip_x;
  LipMaskState& lips = m.Lips();
  LipMesh mesh;
  if (!BuildLipMesh(call.who, landmarks, width, height, extra, layout, lips.uv, lips.ebo, mirrored,
                    call.bufferKey, lips.aabb, mesh))
    return 0;
  MaskDrawScope scope;  // blending and culling off until the caller's state comes back
  glDisable(GL_DEPTH_TEST);
  const int side = LipMaskGetSize();
  m.m_lipMaskRtt1 = CropTarget(LIP_NAME("g_lip_mask_rtt_context1"), side, call.who);
  m.m_lipMaskRtt2 = CropTarget(LIP_NAME("g_lip_mask_rtt_context2"), side, call.who);
  if (!m.m_lipMaskRtt1 || !m.m_lipMaskRtt2) return 0;

  stage.Next("stage2");
  LipScratch& s = Scratch();
  GLTechnique& crop = MeshTechnique("lipmask", lips.vertexShader, lips.fragmentShader);
  // DrawCrop clears and draws into whatever is bound, and both the read-back and the second pass
  // below depend on this target staying bound.
  m.m_lipMaskRtt1->bind();
  DrawCrop(crop, mesh, {{"tex_origin", input}, {"tex_mask", TextureOf(mask)}}, 0.0f, side);
  // This type hands out the crop itself and skips the read-back and the segmenter, so the texture
  // belongs to a working target that the item's next mask call overwrites.
  if (call.native && lipType == 6) {
    glFlush();
    return m.m_lipMaskRtt1->getTex();
  }

  stage.Next("stage3");
  // Must come before both read-backs: it gives them their size and leaves the reference at zero if
  // there is no second pass.
  ZeroReadBacks(side);
  ReadCrop(s.pixels, side);

  stage.Next("stage4");
  if (secondPass) {
    // Draws over the first crop in the same target, which is possible because those pixels have
    // already been read into memory.
    DrawCrop(crop, mesh, {{"tex_origin", input}, {"tex_mask", TextureOf(secondMask)}}, 1.0f, side);
    ReadCrop(s.reference, side);
  }

  stage.Next("stage5");
  const unsigned char* result = LipMaskRun(s.pixels.data(), lipType, s.reference.data(), mesh.horizontal);

  stage.Next("stage6");
  return UploadLipMask(result, side, call.who);
}

unsigned int CMakeup::LipMaskGetTexture2(const std::vector<float>& landmarks, unsigned int inputTexture, int width,
                                         int height, int secondPass, const std::vector<float>& extraPoints,
                                         GLTexture* mask, GLTexture* secondMask, int lipType, int layout) {
  // Here a mirrored input is not compensated, and lip type 6 goes through the segmenter like the
  // other types.
  return LipMaskThroughSegmenter(*this, {"LipMaskGetTexture2", "lipmask2", false}, landmarks, inputTexture, width,
                                 height, secondPass, extraPoints, mask, secondMask, lipType, layout);
}

unsigned int CMakeup::LipMaskGetTexture2_Native(const std::vector<float>& landmarks, unsigned int inputTexture,
                                                int width, int height, int secondPass,
                                                const std::vector<float>& extraPoints, GLTexture* mask,
                                                GLTexture* secondMask, int lipType, int layout) {
  return LipMaskThroughSegmenter(*this, {"LipMaskGetTexture2_Native", "lipmask2_native", true}, landmarks,
                                 inputTexture, width, height, secondPass, extraPoints, mask, secondMask, lipType,
                                 layout);
}

// Differs from the other forms in drawing two crops: one with the lip mask, kept for its alpha,
// and one with the highlight texture, which goes to the segmenter. The last pass joins the
// segmenter's colour with the first crop's alpha.
unsigned int CMakeup::LipMaskGetTexture2_Native2(const std::vector<float>& landmarks, unsigned int inputTexture,
                                                 int width, int height, int secondMask,
                                                 const std::vector<float>& extraPoints, GLTexture* maskTexture,
                                                 GLTexture* secondMaskTexture, GLTexture* highlightTexture,
                                                 int lipType, int layout, float useStandardUV) {
  constexpr const char* kWho = "LipMaskGetTexture2_Native2";
  kelo::StackTimer whole(kTimer);
  StageTimers stage;
  stage.Next("stage1");
  // In this signature secondMask is a flag and the textures are the two parameters after the extra
  // points. One of them is drawn, not both.
  GLTexture* cropMask = secondMask ? secondMaskTexture : maskTexture;
  // Type 6 returns before the highlight crop is drawn, so it may come without a highlight texture.
  if (!cropMask || (lipType != 6 && !highlightTexture)) return Refuse(kWho, "a mask texture is missing");
  const bool standard = useStandardUV > kStandardUVThreshold;
  const bool mirrored = g_context.m_buf_mat.enabled && g_context.m_buf_mat.flip_x;
  LipMaskState& lips = Lips();
  LipMesh mesh;
  // Each coordinate set has its own buffer name, so switching between them does not rewrite the
  // other's mesh.
  if (!BuildLipMesh(kWho, landmarks, width, height, extraPoints, layout, standard ? lips.uvStandard : lips.uv,
                    lips.ebo, mirrored, standard ? "lipmask2_native2_new" : "lipmask2_native2", lips.aabb, mesh))
    return 0;
  MaskDrawScope scope;  // blending and culling off until the caller's state comes back
  glDisable(GL_DEPTH_TEST);
  const int side = LipMaskGetSize();
  // Target 1 takes the highlight crop, target 3 the lip mask crop and target 4 the joined result.
  // They have to be separate, since target 3 is sampled while target 4 is drawn.
  m_lipMaskRtt1 = CropTarget(LIP_NAME("g_lip_mask_rtt_context1"), side, kWho);
  m_lipMaskRtt3 = CropTarget(LIP_NAME("g_lip_mask_rtt_context3"), side, kWho);
  m_lipMaskRtt4 = CropTarget(LIP_NAME("g_lip_mask_rtt_context4"), side, kWho);
  if (!m_lipMaskRtt1 || !m_lipMaskRtt3 || !m_lipMaskRtt4) return 0;

  stage.Next("stage2");
  LipScratch& s = Scratch();
  GLTechnique& crop = MeshTechnique("lipmask", lips.vertexShader, lips.fragmentShader);
  ZeroReadBacks(side);
  m_lipMaskRtt3->bind();
  DrawCrop(crop, mesh, {{"tex_origin", inputTexture}, {"tex_mask", TextureOf(cropMask)}}, secondMask ? 1.0f : 0.0f,
           side);
  // Has to happen before target 1 is bound, because the read-back takes the bound target. Without
  // the flag the reference stays all zeros.
  if (secondMask) ReadCrop(s.reference, side);
  if (lipType == 6) return m_lipMaskRtt3->getTex();
  m_lipMaskRtt1->bind();
  // The pixels given to the segmenter come from this crop, not from the one in target 3.
  DrawCrop(crop, mesh, {{"tex_origin", inputTexture}, {"tex_mask", TextureOf(highlightTexture)}}, 0.0f, side);
  ReadCrop(s.pixels, side);

  stage.Next("stage4");
  stage.Next("stage5");
  const unsigned char* result = LipMaskRun(s.pixels.data(), lipType, s.reference.data(), mesh.horizontal);

  stage.Next("stage6");
  // Without the segmenter's texture the composition would sample texture 0.
  const uint32_t lipMask = UploadLipMask(result, side, kWho);
  if (lipMask == 0) return 0;
  m_lipMaskRtt4->bind();
  // No clear is needed: the quad covers the whole target and blending is off, so every pixel is
  // replaced.
  glViewport(0, 0, side, side);
  GLTechnique& compose = QuadTechnique(
      "lip_highlight_mask", "vec2 st;", "void main(){st = P_quad;gl_Position=vec4(P_quad*2.0-1.0,1.0,1.0);}",
      "void main(){\n\tgl_FragColor = vec4(texture2D(tex_mask,st).rgb,texture2D(tex_highlight,st).a);\n}");
  compose.SetTexture2D("tex_mask", lipMask);
  compose.SetTexture2D("tex_highlight", m_lipMaskRtt3->getTex());
  DrawQuad(compose, "P_quad", UnitQuad(LIP_NAME("g_screen_quad_vbo")));
  return m_lipMaskRtt4->getTex();
}

namespace {

constexpr int kKernelWeights[25] = {1, 4, 7, 4, 1, 4, 16, 26, 16, 5, 7, 26, 41, 26, 7, 4, 16, 26, 16, 5, 1, 4, 7, 4, 1};

struct GlossTables {
  std::vector<float> offsets, kernels;
  GlossTables() {
    // Offsets run from the top row (dy = 2) downwards and from left to right, the same order as
    // the weights. Entry 12 is the centre, offset (0, 0) with weight 41 / 273, about 0.15.
    // Changing one order without the other would pair weights with the wrong samples.
    for (int dy = 2; dy >= -2; --dy)
      for (int dx = -2; dx <= 2; ++dx) {
        offsets.push_back(float(dx));
        offsets.push_back(float(dy));
      }
    for (int w : kKernelWeights) kernels.push_back(float(w) / 273.0f);
  }
};

// One full-target gloss pass: bind, clear to transparent black, draw the quad, flush.
void GlossQuadPass(GLTechnique& t, GLRenderTarget* target, uint32_t quad, int side) {
  // Set the textures and uniforms before calling; none of the sources may be this target's own
  // texture.
  target->bind();
  ClearTo(side, 0, 0, 0, 0);
  DrawQuad(t, "P_quad", quad);
  glFlush();
}

}  // namespace

// Chains five draws of equal size: the gloss shape on the lip mesh, the plain lip crop, its blur,
// the high-pass of crop against blur, and the final mix of shape and high-pass. Each step samples
// targets filled by earlier ones, so the order is fixed. There is no read-back and no segmenter
// here; the unnamed text parameter is ignored.
unsigned int CMakeup::LipGlossMaskGetTexture(const std::vector<float>& landmarks, int width, int height,
                                             unsigned int inputTexture, const std::string& glossVertexShader,
                                             const std::string& glossShapeShader, const std::string&,
                                             const std::string& lipImageShader, const std::string& blurShader,
                                             const std::string& highPassShader, const std::string& finalShader,
                                             const std::vector<float>& extraPoints,
                                             GLTexture* glossTexture, int layout, float yaw, float highlightStrength,
                                             float useStandardUV) {
  constexpr const char* kWho = "LipGlossMaskGetTexture";
  if (!glossTexture) return Refuse(kWho, "the gloss texture is missing");
  // Both values go straight into uniforms of the final pass, so they are checked before any GL
  // work begins.
  if (!std::isfinite(yaw) || !std::isfinite(highlightStrength)) return Refuse(kWho, "yaw or strength is not finite");
  const bool standard = useStandardUV > kStandardUVThreshold;
  const bool mirrored = g_context.m_buf_mat.enabled && g_context.m_buf_mat.flip_x;
  LipMaskState& lips = Lips();
  LipMesh mesh;
  if (!BuildLipMesh(kWho, landmarks, width, height, extraPoints, layout, standard ? lips.uvStandard : lips.uv,
                    lips.ebo, mirrored, standard ? "lipmask2_native_new" : "lipmask2_native", lips.aabb, mesh))
    return 0;
  MaskDrawScope scope;
  glDisable(GL_DEPTH_TEST);
  const int side = LipMaskGetSize();
  struct Slot {
    // Points at the member to fill, so the loop below creates and stores in one step. It stops at
    // the first failure, with the members before that one already updated.
    GLRenderTarget** field;
    const std::string& name;
  };
  const Slot slots[] = {{&m_lipGlossMaskRtt1, LIP_NAME("g_lip_gloss_mask_rtt1")}, {&m_lipGlossMaskRtt2, LIP_NAME("g_lip_gloss_mask_rtt2")},
                        {&m_lipOriginRtt, LIP_NAME("g_lip_origin_rtt")},          {&m_lipBluredRtt, LIP_NAME("g_lip_blured_rtt")},
                        {&m_lipHighPassRtt, LIP_NAME("g_lip_hp_rtt")},            {&m_lipGlossDeltaRtt, LIP_NAME("g_lip_gloss_delta_rtt")}};
  for (const Slot& slot : slots)
    if (!(*slot.field = CropTarget(slot.name, side, kWho))) return 0;

  // Built on the first call and never destroyed; the blur gets the same offsets and weights each
  // time.
  static const auto& tables = *new GlossTables();
  const uint32_t gloss = TextureOf(glossTexture);

  GLTechnique& shape = MeshTechnique("lipmask_2", lips.vertexShader, glossShapeShader);
  m_lipGlossMaskRtt2->bind();
  // The gloss texture feeds both samplers, since this shader is used with the same inputs as the
  // mask crops.
  DrawCrop(shape, mesh, {{"tex_gloss", gloss}, {"tex_mask", gloss}}, 1.0f, side);
  glFlush();

  GLTechnique& image = MeshTechnique("lipmask", lips.vertexShader, lipImageShader);
  m_lipOriginRtt->bind();
  DrawCrop(image, mesh, {{"tex_origin", inputTexture}}, -1.0f, side);  // no "use_second" here
  glFlush();

  // The quad is kept on the object and 0 marks it as not made yet, so it is created once per
  // object.
  if (m_lipGlossQuadBuffer == 0) {
    static constexpr float kQuad[8] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
    m_lipGlossQuadBuffer = GLBuffer::createArrayBuffer(kQuad, sizeof(kQuad), GL_STATIC_DRAW);
  }
  // The three quad passes share the caller's vertex shader, which therefore has to read "P_quad"
  // and write the varying "st".
  GLTechnique& blur = QuadTechnique("makeup_lip_gloss_blur", "vec2 st;", glossVertexShader, blurShader);
  blur.SetTexture2D("tex", m_lipOriginRtt->getTex());
  blur.SetFloat2Array("offsets", tables.offsets);
  blur.SetFloatArray("kernels", tables.kernels);
  // A distance of 2.5 texels as a fraction of the crop: 0.01 for a side of 250. Tying it to the
  // side keeps the blur's reach constant in texels.
  blur.SetFloat("base", 2.5f / float(side));
  GlossQuadPass(blur, m_lipBluredRtt, m_lipGlossQuadBuffer, side);

  GLTechnique& highPass = QuadTechnique("makeup_lip_gloss_highpass", "vec2 st;", glossVertexShader, highPassShader);
  // Needs the blurred and the unblurred crop side by side, which is why they live in separate
  // targets.
  highPass.SetTexture2D("u_blurTexture", m_lipBluredRtt->getTex());
  highPass.SetTexture2D("u_inputTexture", m_lipOriginRtt->getTex());
  highPass.SetFloat(LIP_NAME("u_highPassStrength"), 1.0f);
  GlossQuadPass(highPass, m_lipHighPassRtt, m_lipGlossQuadBuffer, side);

  GLTechnique& final = QuadTechnique("makeup_lip_gloss_final", "vec2 st;", glossVertexShader, finalShader);
  final.SetTexture2D(LIP_NAME("u_lipColortexture"), m_lipGlossMaskRtt2->getTex());
  final.SetTexture2D(LIP_NAME("u_highpassTexture"), m_lipHighPassRtt->getTex());
  final.SetFloat("u_yawAngle", yaw);
  final.SetFloat(LIP_NAME("u_clampLinearMaxYaw"), 90.0f);
  final.SetFloat(LIP_NAME("u_clampPowMaxYaw"), 70.0f);
  final.SetFloat("v_weight", 10.0f);
  final.SetFloat(LIP_NAME("u_lipGlossSpecPowFactor"), 1.0f);
  final.SetFloat(LIP_NAME("u_lipGlossSpecFactor"), highlightStrength);
  GlossQuadPass(final, m_lipGlossDeltaRtt, m_lipGlossQuadBuffer, side);
  return m_lipGlossDeltaRtt->getTex();
}

namespace {

constexpr const char kOccluVertex[] = "void main(){texf = Pquad;gl_Position = vec4(Pquad.xy*2.0-1.0, 0.0, 1.0);}";
// The texel size is per axis: LIP_MASK_SIZE is (width, height).
constexpr const char kOccluDilation[] =
    "void main(){\n"
    "  vec2 t = 0.5 / LIP_MASK_SIZE;\n"
    "  vec4 m = vec4(0.0);\n"
    "  for (int i = 0; i < 3; i++)\n"
    "    for (int j = 0; j < 3; j++)\n"
    "      m = max(m, texture2D(tex_color, texf + vec2(float(i - 1) * t.x, float(j - 1) * t.y)));\n"
    "  gl_FragColor = m;\n"
    "}\n";
// With n = 5 the loop runs for i = 1 and 2, five samples in all. At sigma 1.5 the weights are 1,
// about 0.80 and about 0.41, and their sum of about 3.42 divides the result, so a flat area keeps
// its brightness. The uniform "offset" picks the axis.
constexpr const char kOccluBlur[] =
    "void main(){\n"
    "  float twoSigma2 = 2.0 * sigma * sigma;\n"
    "  const int n = 5;\n"
    "  vec3 sum = texture2D(tex_color, texf).rgb;\n"
    "  float norm = 1.0;\n"
    "  for (int i = 1; i <= n / 2; i++) {\n"
    "    float k = exp(-float(i * i) / twoSigma2);\n"
    "    vec2 d = offset * float(i) / LIP_MASK_SIZE;\n"
    "    norm += 2.0 * k;\n"
    "    sum += k * texture2D(tex_color, texf + d).rgb + k * texture2D(tex_color, texf - d).rgb;\n"
    "  }\n"
    "  gl_FragColor = vec4(sum / norm, 1.0);\n"
    "}\n";

}  // namespace

// Widens the mask, then blurs it along both axes, at the size the caller gives. The two targets
// come from the shared context by fixed name and not from the calling item's namespace, so the
// returned texture is overwritten by the next call from anywhere.
unsigned int CMakeup::LipOccuMaskProcess_Native(unsigned int texture, int width, int height) {
  constexpr const char* kWho = "LipOccuMaskProcess_Native";
  if (width <= 0 || height <= 0) return Refuse(kWho, "the mask size is not above 0");
  if (texture == 0) return Refuse(kWho, "the mask texture is 0");
  MaskDrawScope scope;
  glDisable(GL_DEPTH_TEST);
  GLRenderTarget* first = g_context.CheckAndCreateRTT(LIP_NAME("g_lip_occumask_rtt1"), width, height, 0, 0, false, GL_RGBA8).get();
  GLRenderTarget* second =
      g_context.CheckAndCreateRTT(LIP_NAME("g_lip_occumask_rtt2"), width, height, 0, 0, false, GL_RGBA8).get();
  if (!first || !second) return Refuse(kWho, "no occlusion render target");
  const uint32_t quad = UnitQuad(LIP_NAME("lip_occu_mask_vbo"));
  const glm::vec2 size{float(width), float(height)};

  first->bind();
  glViewport(0, 0, width, height);
  // Takes the per-channel maximum of nine samples half a texel apart, so bright areas grow
  // slightly before the blur softens their edge.
  GLTechnique& dilate = QuadTechnique("lip_occumask_dilation_tech", "vec2 texf;", kOccluVertex, kOccluDilation);
  dilate.SetUniform("LIP_MASK_SIZE", size);
  dilate.SetTexture2D("tex_color", texture);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawQuad(dilate, "Pquad", quad);

  GLTechnique& blur = QuadTechnique("lip_occu_mask_blur_shader", "vec2 texf;", kOccluVertex, kOccluBlur);
  blur.SetUniform("LIP_MASK_SIZE", size);
  blur.SetUniform("sigma", 1.5f);
  // Starts from the widened mask in the first target and ends there too, with the second as
  // intermediate, so the first target's texture is the one to return.
  SeparablePair(blur, first, second, [&] {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawQuad(blur, "Pquad", quad);
    glFlush();
  });
  return first->getTex();
}

namespace {

// Sixteen triangles given as absolute landmark numbers from 46 to 63, unlike the caller's own
// lists, whose entries count from landmark 145.
constexpr int kPolygonLandmarks[48] = {46, 47, 63, 47, 48, 63, 48, 63, 62, 48, 49, 62, 49, 50, 62, 50, 62, 61,
                                       50, 51, 61, 51, 52, 61, 52, 53, 60, 53, 54, 60, 54, 60, 59, 54, 55, 59,
                                       55, 56, 59, 56, 59, 58, 56, 57, 58, 57, 46, 58};
// The third value is a brightness, not a depth. It is interpolated over the triangle, so the
// polygon fades from full brightness towards the dimmer mouth corners.
constexpr const char kPolygonVertex[] = "void main(){vec2 xy = xyi.xy;gl_Position = vec4(xy, 0.0, 1.0);I = xyi.z;}";
constexpr const char kPolygonFragment[] = "void main(){gl_FragColor = vec4(I, I, I, 1.0);}";
constexpr const char kBoxQuadVertex[] = "void main(){gl_Position = vec4(xy1, 0.0, 1.0);\nst = xy0;}";
// Appended to the caller's blur text, which must therefore define shader_main() and not a main of
// its own.
constexpr const char kBlurMain[] = "\nvoid main(){gl_FragColor=shader_main();}";
// Maps the unit square onto the box: with origin 0.389 and width 0.224, st.x = 1 samples the input
// at about 0.613.
constexpr const char kBoxCrop[] = "void main(){vec2 uv = st * aabb_wh + aabb_xy;gl_FragColor = texture2D(tex_color, uv);}";
// Three samples, as n / 2 is 1. At sigma 1 the side weight is about 0.61 and the sum about 2.21,
// so the centre counts for roughly 45 percent. LIP_MASK_SIZE is a single number here because the
// crop is square, while the occlusion shaders take a pair.
constexpr const char kGaussian[] =
    "void main(){\n"
    "  vec2 uv = st;\n"
    "  float twoSigma2 = 2.0 * sigma * sigma;\n"
    "  const int n = 3;\n"
    "  vec3 sum = texture2D(tex_color, uv).rgb;\n"
    "  float norm = 1.0;\n"
    "  for (int i = 1; i <= n / 2; i++) {\n"
    "    float k = exp(-float(i * i) / twoSigma2);\n"
    "    norm += 2.0 * k;\n"
    "    sum += k * texture2D(tex_color, uv + offset * float(i) / LIP_MASK_SIZE).rgb;\n"
    "    sum += k * texture2D(tex_color, uv - offset * float(i) / LIP_MASK_SIZE).rgb;\n"
    "  }\n"
    "  gl_FragColor = vec4(sum / norm, 1.0);\n"
    "}\n";

struct PolygonSet {
  // The first landmark and the count bound the points that may be drawn; the two corners are
  // absolute landmark numbers that get cornerIntensity instead of 1.
  int first, count, cornerA, cornerB;
  float cornerIntensity;
};
constexpr PolygonSet kBuiltInSet{46, 18, 46, 52, 0.6f};
constexpr PolygonSet kGivenSet{145, 64, 145, 161, 0.8f};

// The calling item's blur technique of one direction and its text.
GLTechnique& BlurTechnique(const char* kind, const std::string& blur) {
  // The blur text alone is the key, as the vertex shader and the added main never change. The two
  // directions use different kinds, so identical texts still give two techniques, each with its
  // own inputs.
  return *kelo::TechniqueOfTexts(kelo::webgl::CallerNamespace().techniques, kind, {blur}, [&] {
    auto made = std::make_shared<GLTechnique>();
    made->SetVarying("vec2 st");
    made->SetVertexShader(kBoxQuadVertex);
    made->SetFragmentShader(blur + kBlurMain);
    return made;
  });
}

void DrawBoxQuad(GLTechnique& t, uint32_t quad) {
  t.SetVertexPointer("xy1", 2, GL_FLOAT, 0, 0, nullptr);
  // Byte 32 is where the second half of the quad buffer begins: four clip-space corners of two
  // floats come first, the matching texture coordinates after them.
  t.SetVertexPointer("xy0", 2, GL_FLOAT, 0, 0, reinterpret_cast<const void*>(32));
  t.Draw(quad, GL_TRIANGLE_FAN, 4);
  glFlush();
}

struct PolygonCall {
  const char* who;
  const char* bufferKey;
  // Each of the two callers sets one of these pointers and leaves the other null. They refer to
  // the caller's arguments and are good for the duration of the call only.
  const DukValue* scriptUniforms;
  const std::map<std::string, uniform_native>* nativeUniforms;
};

}  // namespace

// Draws the lip polygon and blurs it with the caller's shaders, reads it back, then crops and
// blurs the input image in the same two targets. The polygon's brightness becomes the alpha of the
// image crop, which goes to the segmenter, and the result is uploaded.
static unsigned int PolygonLipMask(CMakeup& m, const PolygonCall& call, const std::vector<float>& landmarks,
                                   unsigned int input, int width, int height, const std::string& blurH,
                                   const std::string& blurV, const std::vector<int>& triangles) {
  if (width <= 0 || height <= 0) return Refuse(call.who, "the image size is not above 0");
  // An empty list selects landmarks 46 to 63, which need 128 values; a given list selects 145 to
  // 208, which need 418.
  const PolygonSet& set = triangles.empty() ? kBuiltInSet : kGivenSet;
  const size_t need = 2 * size_t(set.first + set.count);
  if (landmarks.size() < need) {
    KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {} landmark values, the lip polygon needs {}; no lip mask", call.who,
          landmarks.size(), need);
    return false;
  }
  const float* lipXY = landmarks.data() + 2 * set.first;
  for (int i = 0; i < 2 * set.count; ++i)
    if (!Usable(lipXY[i])) return Refuse(call.who, "a lip landmark is not a finite coordinate");

  MaskDrawScope scope;
  glDisable(GL_DEPTH_TEST);
  const LipBox b = SquareBox(lipXY, size_t(set.count), width, height);
  m.Lips().aabb.assign({float(b.x0) / float(width), float(b.x1) / float(width), float(b.y0) / float(height),
                        float(b.y1) / float(height)});
  const int side = LipMaskGetSize();
  m.m_lipMaskRtt1 = CropTarget(LIP_NAME("g_lip_mask_rtt_context1"), side, call.who);
  m.m_lipMaskRtt2 = CropTarget(LIP_NAME("g_lip_mask_rtt_context2"), side, call.who);
  if (!m.m_lipMaskRtt1 || !m.m_lipMaskRtt2) return 0;

  // One vertex per triangle entry: box-relative position and intensity; an entry naming no lip
  // point gives the centre with intensity 0.
  LipScratch& s = Scratch();
  s.vertices.clear();
  // GL draws whole triangles only, so one or two entries left over at the end of a given list have
  // no effect.
  const size_t entries = triangles.empty() ? std::size(kPolygonLandmarks) : triangles.size();
  for (size_t k = 0; k < entries; ++k) {
    // Entries of a given list count from the first lip landmark: 0 means landmark 145 and 63 means
    // 208.
    const int p = triangles.empty() ? kPolygonLandmarks[k] : kGivenSet.first + triangles[k];
    if (p < set.first || p >= set.first + set.count) {
      // A vertex is still written for such an entry; leaving it out would shift all later ones and
      // regroup the remaining triangles.
      s.vertices.insert(s.vertices.end(), {0.0f, 0.0f, 0.0f});
      continue;
    }
    const float x = landmarks[size_t(2 * p)], y = landmarks[size_t(2 * p + 1)];
    // Maps box pixels to clip space: with x0 = 280 and side 161, column 440 gives 161 / 161 and so
    // 1.0, while column 300 gives 21 / 161 and about -0.74.
    s.vertices.push_back(2.0f * ((x - float(b.x0) + 1.0f) / float(b.side) - 0.5f));
    s.vertices.push_back(2.0f * ((y - float(b.y0) + 1.0f) / float(b.side) - 0.5f));
    s.vertices.push_back(p == set.cornerA || p == set.cornerB ? set.cornerIntensity : 1.0f);
  }
  const uint32_t vbo = GLBuffer::UpdateManagedArrayBuffer(call.bufferKey, 0,
                                                          uint32_t(s.vertices.size() * sizeof(float)),
                                                          s.vertices.data());
  GLTechnique& polygon = QuadTechnique("lip_polygon_shader", "float I", kPolygonVertex, kPolygonFragment);
  polygon.SetVertexPointer("xyi", 3, GL_FLOAT, 0, 0, nullptr);
  m.m_lipMaskRtt1->bind();
  // Opaque black stands for brightness 0 outside the polygon, which later becomes alpha 0.
  ClearTo(side, 0, 0, 0, 1);
  polygon.Draw(vbo, GL_TRIANGLES, int32_t(entries));
  glFlush();

  if (m.m_lipMaskVertexBuffer == 0) {
    static constexpr float kQuad[16] = {-1, -1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 0, 1, 1, 0, 1};
    m.m_lipMaskVertexBuffer = GLBuffer::createArrayBuffer(kQuad, sizeof(kQuad), GL_STATIC_DRAW);
  }
  const uint32_t quad = m.m_lipMaskVertexBuffer;
  GLTechnique& h = BlurTechnique("shader_blur_h", blurH);
  GLTechnique& v = BlurTechnique("shader_blur_v", blurV);
  // Both directions receive the same uniforms, from either the script object or the native map.
  for (GLTechnique* t : {&h, &v}) {
    if (call.scriptUniforms) t->SetUniformJS(*call.scriptUniforms);
    if (call.nativeUniforms) t->SetUniformMap_Native(*call.nativeUniforms);
  }
  m.m_lipMaskRtt2->bind();
  // The horizontal pass goes from target 1 to target 2 and the vertical one back, so the finished
  // polygon is in target 1, still bound for the read-back below.
  h.SetTexture2D("tex_color", m.m_lipMaskRtt1->getTex());
  DrawBoxQuad(h, quad);
  m.m_lipMaskRtt1->bind();
  v.SetTexture2D("tex_color", m.m_lipMaskRtt2->getTex());
  DrawBoxQuad(v, quad);
  ZeroReadBacks(side);
  // Has to come before the crop is drawn, because target 1 is reused for it and the polygon then
  // exists only in these bytes.
  ReadCrop(s.pixels, side);

  GLTechnique& crop = QuadTechnique("lip_mask_preprocess_shader", "vec2 st", kBoxQuadVertex, kBoxCrop);
  crop.SetTexture2D("tex_color", input);
  crop.SetUniform("aabb_xy", glm::vec2(float(b.x0) / float(width), float(b.y0) / float(height)));
  crop.SetUniform("aabb_wh", glm::vec2(float(b.side) / float(width), float(b.side) / float(height)));
  m.m_lipMaskRtt1->bind();
  glViewport(0, 0, side, side);
  DrawBoxQuad(crop, quad);
  GLTechnique& gauss = QuadTechnique("lip_mask_blur_shader", "vec2 st", kBoxQuadVertex, kGaussian);
  gauss.SetUniform("LIP_MASK_SIZE", float(side));
  gauss.SetUniform("sigma", 1.0f);
  SeparablePair(gauss, m.m_lipMaskRtt1, m.m_lipMaskRtt2, [&] { DrawBoxQuad(gauss, quad); });
  // The blur pair ends with target 1 bound, so this reads the finished crop.
  ReadCrop(s.reference, side);

  // The blurred polygon becomes the alpha of the blurred crop.
  for (size_t i = 0; i < s.reference.size(); i += 4) s.reference[i + 3] = s.pixels[i];
  // The same buffer serves as input and reference, with lip type and orientation fixed at 0, so
  // this form takes neither from its caller.
  const unsigned char* result = LipMaskRun(s.reference.data(), 0, s.reference.data(), 0);
  return UploadLipMask(result, side, call.who);
}

unsigned int CMakeup::LipMaskGetTextureOld(const std::vector<float>& landmarks, unsigned int inputTexture, int width,
                                           int height, const std::string& blurH, const std::string& blurV,
                                           DukValue uniforms, int, const std::vector<int>& triangles) {
  // The script uniforms were passed by value, so the pointer refers to this function's own copy
  // and holds until it returns. The unnamed int is ignored.
  return PolygonLipMask(*this, {"LipMaskGetTextureOld", "lipmask", &uniforms, nullptr}, landmarks, inputTexture,
                        width, height, blurH, blurV, triangles);
}

unsigned int CMakeup::LipMaskGetTextureOld_Native(const std::vector<float>& landmarks, unsigned int inputTexture,
                                                  int width, int height, const std::string& blurH,
                                                  const std::string& blurV,
                                                  const std::map<std::string, uniform_native>& uniforms, int,
                                                  const std::vector<int>& triangles) {
  return PolygonLipMask(*this, {"LipMaskGetTextureOld_Native", "lipmask_native", nullptr, &uniforms}, landmarks,
                        inputTexture, width, height, blurH, blurV, triangles);
}
