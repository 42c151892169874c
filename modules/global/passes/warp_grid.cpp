/*
 * Draws an image through a caller's technique, either on a four-corner quad or on a grid of 64 x
 * 64 cells whose sampling can be bent in two stages. DrawWarpGrid first lets RunCpuWarp move a
 * fresh copy of the regular coordinates and uploads them. The warp code placed in the vertex
 * shader then works out a further displacement per vertex, passed on as stf2. The uniform use_stf2
 * is 1 for the grid and 0 for the quad. Buffers are kept by name in g_context, where a missing or
 * zero entry means they have yet to be made.
 */
#include "modules/global/passes/warp_grid.h"

#include <algorithm>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_pass_counter.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "modules/global/face_warp/run_cpu_face_warp.h"
#include "modules/global/passes/cpu_warp_params.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace kelo::warp_grid {

// The corners 0..1 become clip positions -1..1, and stf2 is zero because a quad carries no
// displacement. The header's extern declaration gives this constant external linkage, which a
// const at namespace scope lacks otherwise.
const char kQuadVertexShader[] =
    "void main(){vec2 st2 = P_quad;stf2 = vec2(0.0,0.0);stf = st2;st = st2;gl_Position=vec4(P_quad*2.0-1.0,1.0,1.0);}";

namespace {

// Starts inside real_main, which BuildGridVertexShader leaves open, and returns its st. Positions
// come from Ps alone, so the mesh stays put and only sampling moves; an intensity of 0 cancels the
// displacement at a vertex.
constexpr char kGridMainTail[] =
    "return st;}\nvoid main(){vec2 st2 = st;vec2 P_quad=st*2.0-vec2(1.0,1.0);vec2 st3=(P_quad.x*ar_mat.xy+P_quad.y*"
    "ar_mat.zw)*0.5+vec2(0.5,0.5);vec2 st1 = real_main(st3);stf2 = (st1 - st3)*intensity;stf = st2;gl_Position="
    "vec4(Ps*2.0-1.0,1.0,1.0);}";

float RingWeight(int k) {
  if (k == 0 || k == kSide - 1) return 0.0f;
  if (k == 1 || k == kSide - 2) return 0.5f;
  return 1.0f;
}

void EnsureGridBuffers() {
  // MakeVWarpBOS makes the index buffer last, so a nonzero one here means the vertex buffer was
  // dealt with before it.
  auto ebo = g_context.m_ebos.find("g_vwarp_ebo");
  if (ebo != g_context.m_ebos.end() && ebo->second != 0) return;
  const std::vector<glm::vec2>& grid = StaticSt();
  // Three blocks of 4225 points follow each other: positions, texture coordinates, weights. The
  // first two start out equal, and UploadWarpSt later replaces only the second.
  std::vector<glm::vec2> points;
  points.reserve(3 * kPoints);
  points.insert(points.end(), grid.begin(), grid.end());
  points.insert(points.end(), grid.begin(), grid.end());
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) points.emplace_back(EdgeWeight(i, j), EdgeWeight(i, j));
  std::vector<uint16_t> indices;
  indices.reserve(kIndices);
  // The largest index is 64 * 65 + 64 = 4224, which fits 16 bits.
  auto v = [](int i, int j) { return uint16_t(i * kSide + j); };
  for (int j = 0; j < kSide - 1; ++j)
    for (int i = 0; i < kSide - 1; ++i) {
      // Both triangles of a cell share the diagonal from (i, j) to (i + 1, j + 1): cell (0, 0)
      // gives 0, 66, 65 and 0, 1, 66.
      indices.insert(indices.end(), {v(i, j), v(i + 1, j + 1), v(i + 1, j)});
      indices.insert(indices.end(), {v(i, j), v(i, j + 1), v(i + 1, j + 1)});
    }
  MakeVWarpBOS(points, indices);
}

}  // namespace

const std::vector<glm::vec2>& StaticSt() {
  static const auto& grid = *new std::vector<glm::vec2>([] {
    std::vector<glm::vec2> g(kPoints);
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) g[i * kSide + j] = glm::vec2(float(i) / 64.0f, float(j) / 64.0f);
    return g;
  }());
  return grid;
}

// The smaller weight wins, so closeness to one border is enough: (1, 30) gives 0.5 and (0, 30)
// gives 0.
float EdgeWeight(int i, int j) { return std::min(RingWeight(i), RingWeight(j)); }

uint32_t MakeVWarpBOS(const std::vector<glm::vec2>& points, const std::vector<uint16_t>& indices) {
  uint32_t& vbo = g_context.m_vbos["g_vwarp_vbo"];
  if (vbo == 0) {
    const uint32_t bytes = uint32_t(points.size() * sizeof(glm::vec2)) & ~7u;
    vbo = GLBuffer::createArrayBuffer(points.data(), bytes, GL_DYNAMIC_DRAW);
  }
  uint32_t& ebo = g_context.m_ebos["g_vwarp_ebo"];
  if (ebo == 0) {
    const uint32_t bytes = uint32_t(indices.size() * sizeof(uint16_t)) & ~1u;
    ebo = GLBuffer::createIndexBuffer(indices.data(), bytes, GL_STATIC_DRAW);
  }
  return ebo;
}

bool UploadWarpSt(const std::vector<glm::vec2>& points) {
  auto it = g_context.m_vbos.find("g_vwarp_vbo");
  if (it == g_context.m_vbos.end() || it->second == 0) return false;
  // The block's size serves as its offset too, so points must hold exactly kPoints entries: 33800
  // bytes written at byte 33800. Another count would land across the wrong block.
  const uint32_t n = uint32_t(points.size() * sizeof(glm::vec2)) & ~7u;
  GLBuffer::updateArrayBuffer(it->second, n, n, points.data());
  return true;
}

uint32_t ScreenQuadBuffer() {
  // InitCompositionTexture's module shares this buffer name and whichever draws first fills it, so
  // the corners and their order must agree in both places.
  static constexpr float kQuad[8] = {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f};
  static const std::string& kName = kelo::KeptText("g_screen_quad_vbo");
  uint32_t& vbo = g_context.m_vbos[kName];
  if (vbo == 0) vbo = GLBuffer::createArrayBuffer(kQuad, sizeof(kQuad), GL_STATIC_DRAW);
  return vbo;
}

const std::string& QuadVertexShaderText() {
  static const std::string& text = kelo::KeptText(kQuadVertexShader);
  return text;
}

bool DrawScreenQuad(GLTechnique& t) {
  kelo::CountQuadPass();
  return DrawScreenQuadPart(t);
}

bool DrawScreenQuadPart(GLTechnique& t) {
  const uint32_t vbo = ScreenQuadBuffer();
  {
    const LibraryTextScope library(t);
    // Here st is a varying, while the grid takes st as a vertex input and so declares stf alone.
    t.SetVarying("vec2 stf;");
    t.SetVarying("vec2 st;");
    t.SetVertexPointer("P_quad", 2, GL_FLOAT, 0, 0, nullptr);
    t.SetVertexShader(QuadVertexShaderText());
  }
  t.SetUniform("use_stf2", 0.0f);
  return t.Draw(vbo, GL_TRIANGLE_FAN, 4);
}

void BuildGridVertexShader(std::string& out) {
  ImageFilterState& f = g_context.m_image_filter;
  out.clear();
  out.append(f.warp_code()).append("vec2 real_main(vec2 st){").append(f.warp_call()).append(kGridMainTail);
}

// Looks for a warp map before asking for landmarks, so a frame without a CPU warp skips the face
// query. The landmarks are x, y pairs, hence half the float count is passed as the number of
// points, and kSide - 1 gives the 64 cells per side.
bool RunCpuWarp(std::vector<glm::vec2>& grid, float width, float height) {
  const FloatUniformMap* map = FindCpuWarpMap(g_context.m_image_filter.warp_uniforms_v2());
  if (!map) return false;
  static auto& landmarks = *new std::vector<float>();  // reused so a warm frame allocates nothing here
  static const std::string& kLandmarks = kelo::KeptText("landmarks_flipy");
  VkAIWrapper::Instance().FaceProcessorGet(g_context.m_current_face, kLandmarks, true, true, landmarks);
  if (landmarks.empty()) return false;
  int type = 0;
  if (!CpuWarpType(*map, type)) return false;
  return RunCpuFaceWarp(grid, kSide - 1, landmarks.data(), int(landmarks.size() / 2), type, *map, int(width),
                        int(height));
}

bool DrawWarpGrid(GLTechnique& t, float width, float height, std::string& vertexShader) {
  EnsureGridBuffers();
  static auto& working = *new std::vector<glm::vec2>();  // reused so a warm frame allocates nothing here
  // Starting from the regular grid keeps one frame's warp from adding to the next.
  working = StaticSt();
  {
    StackTimer timer("timer_render_input_image_dynamic_st");
    RunCpuWarp(working, width, height);
  }
  {
    StackTimer timer("timer_upload_sub_vbo");
    // Uploaded even when no CPU warp ran, since the buffer may still hold an earlier draw's warped
    // coordinates.
    UploadWarpSt(working);
  }
  {
    // The grid's texts are the library's, with the chain's warp code the technique's key holds.
    const LibraryTextScope library(t);
    t.SetVarying("vec2 stf;");
    BuildGridVertexShader(vertexShader);
    t.SetVertexShader(vertexShader);
  }
  t.SetUniform("use_stf2", 1.0f);
  const auto offset = [](uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); };
  // With a vertex buffer bound, these pointers are byte offsets of the three blocks: 0, 33800 and
  // 67600.
  t.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 0, offset(0));
  t.SetVertexPointer("st", 2, GL_FLOAT, 0, 0, offset(kBlockBytes));
  t.SetVertexPointer("intensity", 2, GL_FLOAT, 0, 0, offset(2 * kBlockBytes));
  t.SetIndexBuffer(g_context.m_ebos["g_vwarp_ebo"], nullptr, GL_UNSIGNED_SHORT);
  StackTimer timer("timer_render_input_image_draw");
  return t.Draw(g_context.m_vbos["g_vwarp_vbo"], GL_TRIANGLES, kIndices);
}

}  // namespace kelo::warp_grid
