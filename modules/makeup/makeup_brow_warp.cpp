// The brow warp: one mesh whose vertices carry two points each, drawn with the item's first
// shaders from the current image into an intermediate target and back with its second shaders
// into the target that was current, so the vertex shaders decide how the region moves.
#include <map>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "face_change/triangulation_api.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_pass_gl.h"
#include "utils/kept_key.h"
#include "utils/log.h"

using namespace kelo::makeup;

namespace {

// Both capacities are only what EnsureBuffer is asked for. The actual sizes go through
// UploadGrowing, and nothing in this file compares a mesh with these limits.
constexpr size_t kVertexCapacity = 12000;
constexpr size_t kIndexCapacity = 16000;
// Three points make the smallest triangle. The limit also keeps the triangle bound 2 * points - 5
// in ScriptWarp positive: three points give exactly 1.
constexpr size_t kMinPoints = 3;
const std::string& kWarpBuffer = kelo::KeptText("warp_makeup");
const std::string& kIntermediate = kelo::KeptText("facechange_rtt");

// Work lists shared by both warps and reused from call to call. Their contents hold only until the
// next warp, so building, uploading and drawing one mesh must finish before another begins.
struct Scratch {
  std::vector<float> normalised, points;
  std::vector<int> edges, triangles, triangulated;
};
// Allocated once and never deleted, so no destructor runs on these lists at program exit.
Scratch& g_scratch = *new Scratch();

// The normalised array, the uploaded index list and the draw's primitive and count; false,
// logged, when there is nothing to draw or an index lies outside the points.
struct WarpMesh {
  // Borrowed, not owned: it points at the caller's index list or at a list in g_scratch, and that
  // list must stay unchanged until the draw has taken its size.
  const std::vector<int>* uploaded = nullptr;
  uint32_t mode = GL_TRIANGLES;
  // Byte offset of the second point of each vertex within the one vertex buffer.
  size_t stOffset = 0;
};

bool BuildWarpMesh(const char* who, int width, int height, const std::vector<float>& vertices, int drawMode,
                   const std::vector<int>& indices, WarpMesh& mesh) {
  // A vertex takes four floats, but they are not interleaved: the first half of the array holds
  // the first x, y pair of each point and the second half holds the second pairs in the same
  // order.
  const size_t points = vertices.size() / 4;
  if (width <= 0 || height <= 0 || points < kMinPoints || indices.empty()) {
    KLOGD(LOG_MODULE_KELO_MAKEUP, "{}: {} points, {} indices in {}x{}; no warp", who, points, indices.size(), width,
          height);
    return false;
  }
  // Both attributes have exactly this many entries. An index equal to the count would already read
  // a second-half pair as a position and run past the buffer's end for st.
  if (!IndicesInside(indices, points, who)) return false;
  std::vector<float>& n = g_scratch.normalised;
  n.clear();
  // Pixel coordinates become fractions of the given size, x by width and y by height, for both
  // halves alike: in a 720 wide image, x = 360 becomes 0.5.
  for (size_t k = 0; 2 * k + 1 < vertices.size(); ++k) {
    n.push_back(vertices[2 * k] / float(width));
    n.push_back(vertices[2 * k + 1] / float(height));
  }
  // Three points give 12 floats, so the second half starts after 6 floats, at byte 24.
  mesh.stOffset = vertices.size() / 2 * sizeof(float);
  // A nonzero drawMode draws the mesh as lines, from an edge list derived from the triangles. The
  // list is kept in g_scratch because the mesh holds only a pointer to it.
  if (drawMode != 0) {
    WarpEdgeList(indices, g_scratch.edges);
    mesh.uploaded = &g_scratch.edges;
    mesh.mode = GL_LINES;
  } else {
    mesh.uploaded = &indices;
    mesh.mode = GL_TRIANGLES;
  }
  return true;
}

// Both draws declare the same layout and differ only in shaders and source texture. Stride 0 means
// tightly packed pairs, and the pointer argument for st carries a byte offset into the bound
// buffer, not an address.
void DeclareWarp(GLTechnique& technique, const std::string& vertexShader, const std::string& fragmentShader,
                 size_t stOffset, uint32_t texture) {
  technique.SetVarying("vec2 stf;");
  technique.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 0, nullptr);
  technique.SetVertexPointer("st", 2, GL_FLOAT, 0, 0, reinterpret_cast<const void*>(stOffset));
  technique.SetTexture2D("tex", texture);
  technique.SetFragmentShader(fragmentShader);
  technique.SetVertexShader(vertexShader);
}

void DrawWarp(GLTechnique& technique, const WarpMesh& mesh, uint32_t vbo, uint32_t ebo) {
  // The mesh is a flat image operation, so depth left by earlier drawing must not reject its
  // fragments.
  glDisable(GL_DEPTH_TEST);
  technique.SetIndexBuffer(ebo, nullptr, GL_UNSIGNED_INT);
  // The count is in indices, not primitives: two triangles pass 6, and five edges pass 10.
  technique.Draw(vbo, mesh.mode, int32_t(mesh.uploaded->size()));
  glFlush();
}

// Takes the vertices from g_scratch, not from the mesh, so it must follow the BuildWarpMesh call
// that filled this mesh, with no other build in between.
void Upload(const WarpMesh& mesh, uint32_t vbo, uint32_t ebo) {
  UploadGrowing(vbo, g_scratch.normalised.data(), g_scratch.normalised.size() * sizeof(float));
  UploadGrowing(ebo, mesh.uploaded->data(), mesh.uploaded->size() * sizeof(int));
}

// The entry target, unless there is none or it is the intermediate target the first draw writes.
GLRenderTarget* EntryTarget(const char* who, const GLRenderTarget& intermediate) {
  // Framebuffer ids are compared, not object addresses. If both were the same framebuffer, a draw
  // could sample the texture it is writing, which OpenGL leaves undefined.
  GLRenderTarget* entry = GLRenderTarget::CurRtt;
  if (entry && entry->getFBO() != intermediate.getFBO()) return entry;
  // When the gate reports the refusal, the warp is dropped without the error line below.
  if (!entry && kelo::gl_gate::RefusedForWantOfTarget()) return nullptr;
  KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: {}; no warp", who,
        entry ? "the current target is the intermediate target" : "no current target");
  return nullptr;
}

// The first use of the key creates a zero entry in the registry. Vertex and index buffers can
// share one key because they live in separate maps.
uint32_t RegistryBuffer(std::unordered_map<std::string, uint32_t>& registry, size_t capacity) {
  return EnsureBuffer(registry[kWarpBuffer], capacity);
}

}  // namespace

namespace kelo::makeup {

void NativeWarp(int width, int height, const std::string& firstVertexShader, const std::string& firstFragmentShader,
                const std::string& secondVertexShader, const std::string& secondFragmentShader,
                const std::map<std::string, uniform_native>& uniforms, const std::vector<float>& vertices,
                int drawMode, const std::vector<int>& indices) {
  constexpr const char* kWho = "MakeupWarpKELO_Native";
  PassTimer timer(kWho);
  WarpMesh mesh;
  // The mesh is checked before any target or buffer is touched, so rejected input leaves the frame
  // as it was.
  if (!BuildWarpMesh(kWho, width, height, vertices, drawMode, indices, mesh)) return;
  const auto intermediate = FrameSizedTarget(kIntermediate);
  // No draw here reads or writes the kContext9 target, yet the warp is given up when it cannot be
  // had.
  if (!intermediate || !FrameSizedTarget(kContext9)) return;
  // The entry target must be found before the intermediate one is bound, because it supplies the
  // first draw's texture and receives the second draw.
  GLRenderTarget* entry = EntryTarget(kWho, *intermediate);
  if (!entry) return;
  const uint32_t vbo = RegistryBuffer(g_context.m_vbos, kVertexCapacity);
  const uint32_t ebo = RegistryBuffer(g_context.m_ebos, kIndexCapacity);
  Upload(mesh, vbo, ebo);

  const uint32_t source = entry->getTex();
  intermediate->bind();
  GLTechnique& first = KeyedTechnique("makeupwarpkelo2", firstVertexShader, firstFragmentShader);
  DeclareWarp(first, firstVertexShader, firstFragmentShader, mesh.stOffset, source);
  DrawWarp(first, mesh, vbo, ebo);

  entry->bind();
  // The viewport covers the frame, whatever width and height were passed; those two only scale the
  // coordinates.
  glViewport(0, 0, FrameWidth(), FrameHeight());
  GLTechnique& second = KeyedTechnique("makeup_warp_second", secondVertexShader, secondFragmentShader);
  DeclareWarp(second, secondVertexShader, secondFragmentShader, mesh.stOffset, intermediate->getTex());
  // The caller's uniforms reach the second shaders only; the first draw gets just the texture and
  // the two attributes.
  second.SetUniformMap_Native(uniforms);
  DrawWarp(second, mesh, vbo, ebo);
}

void ScriptWarp(int width, int height, const std::string& firstVertexShader, const std::string& fragmentShader,
                const std::string& secondVertexShader, const std::vector<float>& vertices, int drawMode,
                const std::vector<int>& indices) {
  constexpr const char* kWho = "MakeupWarpKELO";
  PassTimer timer(kWho);
  const std::vector<int>* triangles = &indices;
  // An empty index list is a request to triangulate here, whereas NativeWarp treats it as nothing
  // to draw.
  if (indices.empty()) {
    // The Delaunay triangulation of the first half's points, in their order.
    const size_t points = vertices.size() / 4;
    if (points < kMinPoints) {
      KLOGD(LOG_MODULE_KELO_MAKEUP, "{}: {} points; no warp", kWho, points);
      return;
    }
    const float plane[2] = {float(width), float(height)};
    int counts[2] = {0, 0};
    g_scratch.points.resize(2 * points);
    // A planar triangulation of n points has at most 2n - 5 triangles, so this is room for the
    // worst case: 4 points give 3 triangles, or 9 indices.
    g_scratch.triangles.resize(3 * (2 * points - 5));
    // Only the first `points` pairs are read, which is the first half of the array. The second
    // half is then carried along by the same indices.
    if (trianglePlaneWithHole(plane, int(points), vertices.data(), float(width) * float(height), counts, 0,
                              g_scratch.points.data(), g_scratch.triangles.data(), 0) != 0 ||
        counts[1] <= 0) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "{}: the {} points do not triangulate; no warp", kWho, points);
      return;
    }
    // The work list is sized for the worst case, so only the part in use, three indices for each
    // of the counts[1] triangles, is kept for the draw.
    g_scratch.triangulated.assign(g_scratch.triangles.begin(), g_scratch.triangles.begin() + 3 * counts[1]);
    triangles = &g_scratch.triangulated;
  }
  WarpMesh mesh;
  // Triangulated indices pass the same range check as the caller's. The build writes only the
  // normalised and edge lists, so the list `triangles` points at survives it.
  if (!BuildWarpMesh(kWho, width, height, vertices, drawMode, *triangles, mesh)) return;

  const auto scratch = FrameSizedTarget(kContext5);
  // Found before PrepareWorkingFrame, since the failure path below and the second draw both need
  // to return to this target.
  GLRenderTarget* entry = scratch ? EntryTarget(kWho, *scratch) : nullptr;
  if (!entry) return;
  CMakeup& makeup = *CMakeup::Instance();
  const uint32_t vbo = EnsureBuffer(makeup.m_layerVertexBuffer, kVertexCapacity);
  const uint32_t ebo = EnsureBuffer(makeup.m_layerIndexBuffer, kIndexCapacity);
  float clear[4];
  // The clear colour is global GL state. It is saved here and put back before the result is
  // tested, so success and failure both leave it as it was.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  static constexpr float kInputClear[4] = {1, 0, 0, 0};
  WorkingFrame frame;
  const bool ready = PrepareWorkingFrame(frame, kInputClear, kWho);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  if (!ready) {
    entry->bind();
    return;
  }
  Upload(mesh, vbo, ebo);

  frame.scratch->bind();
  GLTechnique& first = KeyedTechnique("makeupwarpkelo2", firstVertexShader, fragmentShader);
  // The first draw samples the prepared working frame, not the entry target's own texture as
  // NativeWarp does.
  DeclareWarp(first, firstVertexShader, fragmentShader, mesh.stOffset, frame.source);
  DrawWarp(first, mesh, vbo, ebo);

  // The moved image now goes back from the scratch target to the entry target, using the same
  // buffers but the second vertex shader.
  entry->bind();
  glViewport(0, 0, FrameWidth(), FrameHeight());
  GLTechnique& second = KeyedTechnique("makeupwarpkelo3", secondVertexShader, fragmentShader);
  DeclareWarp(second, secondVertexShader, fragmentShader, mesh.stOffset, frame.scratch->getTex());
  DrawWarp(second, mesh, vbo, ebo);
}

}  // namespace kelo::makeup

// The lists arrive by value and NativeWarp borrows them by reference, so they stay alive until
// both draws have been issued.
void CMakeup::MakeupWarpKELO_Native(int width, int height, const std::string& firstVertexShader,
                                    const std::string& firstFragmentShader, const std::string& secondVertexShader,
                                    const std::string& secondFragmentShader,
                                    std::map<std::string, uniform_native> uniforms, std::vector<float> vertices,
                                    int drawMode, std::vector<int> indices) {
  NativeWarp(width, height, firstVertexShader, firstFragmentShader, secondVertexShader, secondFragmentShader,
             uniforms, vertices, drawMode, indices);
}

// The unnamed script value is accepted to fit the call's signature and is not used.
void CMakeup::MakeupWarpKELO(int width, int height, const std::string& firstVertexShader,
                             const std::string& fragmentShader, const std::string& secondVertexShader, DukValue,
                             std::vector<float> vertices, int drawMode, std::vector<int> indices) {
  ScriptWarp(width, height, firstVertexShader, fragmentShader, secondVertexShader, vertices, drawMode, indices);
}
