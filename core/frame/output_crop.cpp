/*
 * Decides a frame's working size and enlarges a crop rectangle to fill the current target. The
 * size comes from the set output resolution or, when that is cleared, from the input size turned
 * by the buffer matrix, and is stored in g_context. RunCrop reads it from there, so
 * UpdateWorkingSize must have run first. The crop is drawn into a separate target and then copied
 * back, since a texture cannot be read while it is being drawn to.
 */
#include "core/frame/output_crop.h"

#include <algorithm>
#include <mutex>

#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "core/api/kelo_frame_api.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

const std::string& kVbo = kelo::KeptText("g_makeup_vbo");
const std::string& kEbo = kelo::KeptText("g_makeup_ebo");
const std::string& kCropTechnique = kelo::KeptText("crop_shader");
const std::string& kCropTarget = kelo::KeptText("g_rtt_context5");
const std::string& kCropScratch = kelo::KeptText("g_rtt_context9");

// The size counts only when the buffer is first made. A later call under the same name gets the
// existing buffer, whatever size it asks for.
uint32_t NamedBuffer(std::unordered_map<std::string, uint32_t>& registry, const std::string& name, bool index,
                     uint32_t size) {
  auto it = registry.find(name);
  if (it != registry.end()) return it->second;
  const uint32_t buffer = index ? GLBuffer::createIndexBuffer(nullptr, size, GL_DYNAMIC_DRAW)
                                : GLBuffer::createArrayBuffer(nullptr, size, GL_DYNAMIC_DRAW);
  registry.emplace(name, buffer);
  return buffer;
}

constexpr char kCropVertex[] = "void main(){\ngl_Position = vec4(Ps*2.0-1.0, 0.0, 1.0);\n\tstf = st;\n}\n";
constexpr char kCropFragment[] =
    "\nvoid main(){\n\tvec4 color = texture2D(tex,stf);\n\tgl_FragColor=vec4(color.rgb,1.0);\n}\n";

GLTechnique& CropTechnique() {
  return *kelo::TechniqueNamed(g_context.m_techniques, kCropTechnique, {kCropVertex, kCropFragment}, [] {
    auto made = std::make_shared<GLTechnique>();
    made->SetVertexShader(kCropVertex);
    made->SetFragmentShader(kCropFragment);
    return made;
  });
}

// Only a cleared resolution lets the frame's own size through.
bool ResolutionCleared(const KeloContext& c) { return c.m_output_resolution[0] == 0 && c.m_output_resolution[1] == 0; }

}  // namespace

// Odd rotation modes are quarter turns and swap the sides: 1280 by 720 becomes 720 by 1280 for
// modes 1 and 3, and stays as it is for 0 and 2.
std::array<int, 2> TurnedFrameSize(int width, int height) {
  const mat_s& buffer = g_context.m_buf_mat;
  const bool swap = buffer.enabled && buffer.rotation_mode % 2 == 1;
  return swap ? std::array<int, 2>{height, width} : std::array<int, 2>{width, height};
}

// A resolution counts only with both sides above zero. One of {1280, 0} is neither used nor
// cleared, so the image size stored earlier is returned.
std::array<int, 2> OutputFrameSize() {
  const KeloContext& c = g_context;
  const bool resolution = c.m_output_resolution[0] > 0 && c.m_output_resolution[1] > 0;
  return resolution ? c.m_output_resolution : c.m_output_image_size;
}

// Gives the size UpdateWorkingSize would store, without changing the context.
std::array<int, 2> WorkingSizeFor(int width, int height) {
  const KeloContext& c = g_context;
  return ResolutionCleared(c) ? TurnedFrameSize(width, height) : OutputFrameSize();
}

void UpdateWorkingSize(int width, int height) {
  KeloContext& c = g_context;
  if (ResolutionCleared(c)) c.m_output_image_size = TurnedFrameSize(width, height);
  const std::array<int, 2> size = OutputFrameSize();
  c.g_image_w = size[0];
  c.g_image_h = size[1];
}

// Finds the scale at which the rectangle, grown about its centre, covers the whole frame. In a 720
// by 1280 frame, {180, 320, 540, 960} gives a factor of 2 and a 720 by 1280 target; the corner {0,
// 0, 360, 640} gives 3 and 1080 by 1920.
bool CropTargetSize(const int* rect, int W, int H, int max_size, int& tw, int& th) {
  const int x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  // Also keeps both sides at 1 or more, which the divisions below need.
  if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x1 > W || y1 > H) return false;
  const float dx = float(x1 - x0), dy = float(y1 - y0);
  const float sy = 1.f + float(std::max(y0, H - y1)) / (dy / 2.f);
  const float sx = 1.f + float(std::max(x0, W - x1)) / (dx / 2.f);
  // One factor serves both sides, which keeps the rectangle's proportions.
  float s = std::max(sx, sy);
  // A tiny rectangle would ask for a target beyond what GL can make.
  if (dx * s > float(max_size) || dy * s > float(max_size)) s = std::min(float(max_size) / dx, float(max_size) / dy);
  tw = static_cast<int>(dx * s);
  th = static_cast<int>(dy * s);
  return true;
}

extern "C" KELO_API void RunCrop(void) {
  KeloContext& c = g_context;
  if (c.m_crop_pixels.size() != 4) return;
  const int W = c.g_image_w, H = c.g_image_h;
  const int* r = c.m_crop_pixels.data();
  int tw = 0, th = 0;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (!CropTargetSize(r, W, H, maxSize, tw, th)) {
    KLOGE(LOG_MODULE_PIPE, "RunCrop: crop ({},{},{},{}) does not fit the working size {}x{}", r[0], r[1], r[2], r[3],
          W, H);
    return;
  }
  GLRenderTarget* source = GLRenderTarget::CurRtt;
  if (!source || source->getTex() == 0) {
    KLOGE(LOG_MODULE_PIPE, "RunCrop: no current render target texture");
    return;
  }
  const float s0 = float(r[0]) / float(W), t0 = float(r[1]) / float(H);
  const float s1 = float(r[2]) / float(W), t1 = float(r[3]) / float(H);
  // Eight floats of positions, then eight of texture coordinates, so "st" starts at byte 8 × 4 =
  // 32. In a 720 by 1280 frame, {180, 320, 540, 960} samples from 0.25 to 0.75 both ways.
  const float quad[16] = {0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f, 0.f, s0, t0, s0, t1, s1, t1, s1, t0};
  // The corners run round the square, so the two triangles share the diagonal from 1 to 3.
  static constexpr uint16_t kIndices[6] = {0, 1, 3, 1, 2, 3};
  const uint32_t vbo = NamedBuffer(c.m_vbos, kVbo, false, 12000);
  const uint32_t ebo = NamedBuffer(c.m_ebos, kEbo, true, 16000);
  GLBuffer::updateArrayBuffer(vbo, 0, sizeof quad, quad);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof kIndices, kIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  // Both targets are obtained before PushFBO, so a failure returns with no push left unmatched.
  std::shared_ptr<GLRenderTarget> zoom = c.CheckAndCreateRTT(kCropTarget, tw, th, 0, 0, false, GL_RGBA8);
  if (!zoom || !c.CheckAndCreateRTT(kCropScratch, tw, th, 0, 0, false, GL_RGBA8)) return;
  const uint32_t sourceTex = source->getTex();
  GLState::PushFBO();
  glBindFramebuffer(GL_FRAMEBUFFER, zoom->getFBO());
  GLRenderTarget::updateCurRtt(zoom->getFBO());

  GLTechnique& tech = CropTechnique();
  tech.SetVarying("vec2 stf;");
  tech.SetVertexPointer("Ps", 2, GL_FLOAT, 0, 0, nullptr);
  tech.SetVertexPointer("st", 2, GL_FLOAT, 0, 0, reinterpret_cast<const void*>(32));
  tech.SetTexture2D("tex", sourceTex);
  tech.SetIndexBuffer(ebo, nullptr, GL_UNSIGNED_SHORT);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, tw, th);
  tech.Draw(vbo, GL_TRIANGLES, 6);
  glFlush();

  GLState::PopFBO();
  // The crop was drawn at tw by th, so the viewport has to return to the working size before the
  // copy fills the earlier target.
  glViewport(0, 0, W, H);
  c.CopyTex(zoom->getTex(), 0, 0, 0);
  glFlush();
}
