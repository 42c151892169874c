// Face editing at 1280 x 720 on the photograph's stand-in face: the face editor's frame for one
// and two faces against a plain full-frame copy (the editor's own copy pass alone), its drag and
// ellipse tools on grids of 32, 64 and 128 cells a side, and the face-change filter on meshes of
// 73, 500 and 1000 points against a copy pass. Drawing benchmarks end with glFinish, so the GL
// work is inside the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/face_editor/face_editor.h"
#include "modules/facetransfer/facetransfer.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

namespace {

constexpr int kW = 1280, kH = 720;

// The photograph's face in the 1280 x 720 band, shifted right by `dx` pixels.
std::vector<float> Face(float dx) {
  // The file must be there: parsing a stream that failed to open throws.
  std::ifstream in(std::string(KELO_SOURCE_DIR) + "/examples/scenarios/astronaut_face.json");
  const nlohmann::json doc = nlohmann::json::parse(in);
  std::vector<float> p = doc["frames"][0]["faces"][0]["landmarks"].get<std::vector<float>>();
  for (size_t i = 0; i < p.size(); i += 2) {
    // The band is 512 x 288 photograph pixels, and 1280 / 512 = 720 / 288 = 2.5. A point at x =
    // 200 with dx = -300 lands on 200.
    p[i] = p[i] * 2.5f + dx;
    p[i + 1] *= 2.5f;
  }
  return p;
}

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> px(size_t(kW) * kH * 4);
  // A fixed pattern, the same on every run, with every fourth byte an opaque alpha. The sum wraps
  // at 256: byte 4 is 28 and byte 8192 is 1.
  for (size_t i = 0; i < px.size(); ++i) px[i] = (i & 3) == 3 ? 255 : uint8_t(i * 7 + (i >> 13));
  return px;
}

// The current AI result: `faces` copies of the face side by side.
bool Track(int faces) {
  // Puts the picture size in the global context, resets the wrapper's frame context, loads a
  // bundle that describes the faces and runs one inference on it. False when the model is refused,
  // the inference fails or the face count differs from the request.
  KeloContext& c = g_context;
  c.g_image_w = c.m_ai_width = kW;
  c.g_image_h = c.m_ai_height = kH;
  VkAIWrapper& w = VkAIWrapper::Instance();
  w.FrameContext() = VkAIFrameContext{};
  w.FrameContext().input_width = kW;
  w.FrameContext().input_height = kH;
  nlohmann::json list = nlohmann::json::array();
  // Faces are 600 pixels apart: the first is shifted by -300 and the second by +300. Track ids
  // start at 1.
  for (int k = 0; k < faces; ++k) list.push_back({{"score", 0.9}, {"track_id", k + 1}, {"landmarks", Face(-300.f + 600.f * k)}});
  const std::string text = nlohmann::json{{"kind", "face"}, {"frames", {{{"faces", list}}}}}.dump();
  std::vector<unsigned char> bundle(text.begin(), text.end());
  // Drops the model an earlier benchmark loaded, whose bundle may hold another number of faces.
  w.AIOnDemandReleaseModel(int(kelo::VKAITYPE_FACEPROCESSOR));
  if (!w.AIOnDemandCreateModel(int(kelo::VKAITYPE_FACEPROCESSOR), bundle)) return false;
  w.SetMaxFace(faces);
  // Blank pixels are enough, as the faces come from the bundle. Static, so the plane pointer stays
  // valid after this function returns.
  static std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
  PipelineContext frame{};
  frame.ai_type = uint64_t(kelo::VKAITYPE_FACEPROCESSOR);
  frame.pixel_format = 1;
  frame.width = kW;
  frame.height = kH;
  frame.plane0 = pixels.data();
  frame.stride0 = kW * 4;
  w.FrameContext().ai_type = frame.ai_type;
  return w.AIOnDemandInference(&frame) && w.GetFaceNumResult() == faces;
}

// The frame target holding the picture, bound and current.
GLRenderTarget* FrameTarget() {
  // Built on the first call and reused; the upload below still runs on each call, so every
  // benchmark starts from the same picture.
  static const std::vector<uint8_t> picture = Picture();
  std::shared_ptr<GLRenderTarget> t = g_context.CheckAndCreateRTT("bench_frame", kW, kH, 0, 0, false, GL_RGBA8);
  glBindTexture(GL_TEXTURE_2D, t->getTex());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  t->bind();
  glViewport(0, 0, kW, kH);
  // The local shared pointer ends here, so callers rely on g_context keeping the target alive
  // while they use it.
  return t.get();
}

// A drag on the jaw with every control point a handle, as the example item does.
void Drag(VEZedovav& e) {
  // All 92 points are flagged, but only six move: three by -0.1 and three by 0.1 in x. The rest
  // are handles with zero offset.
  std::vector<glm::vec2> drags(92, glm::vec2(0.f));
  std::vector<int> flags(92, 1);
  for (int k : {3, 4, 5}) drags[size_t(k)] = {-0.1f, 0.f};
  for (int k : {9, 10, 11}) drags[size_t(k)] = {0.1f, 0.f};
  e.preSetDragInfo(drags, flags);
  e.setRatio(0.f);
}

// The context comes first, because the tracking is only tried once GL is there. On false the
// benchmark is already marked as skipped and the caller must return without entering its loop.
bool Ready(benchmark::State& state, int faces) {
  if (!kelo::bench::EnsureGLContext() || !Track(faces)) {
    state.SkipWithError("no GL context or no face");
    return false;
  }
  return true;
}

void BM_FaceEditorCopyPass(benchmark::State& state) {
  if (!Ready(state, 1)) return;
  // 80 x 45 cells over 1280 x 720 make square cells of 16 pixels.
  VEZedovav e(80, 45);
  GLRenderTarget* frame = FrameTarget();
  std::shared_ptr<GLRenderTarget> source = g_context.CheckAndCreateRTT("bench_source", kW, kH, 0, 0, false, GL_RGBA8);
  e.src_texture = source->getTex();
  for (auto _ : state) {
    // Bound again in each iteration, so every pass starts on the same target whatever the last one
    // left bound.
    frame->bind();
    e.renderfbo();
    glFinish();
  }
}
BENCHMARK(BM_FaceEditorCopyPass)->Unit(benchmark::kMillisecond);

void BM_FaceRender(benchmark::State& state) {
  const int faces = int(state.range(0));
  if (!Ready(state, faces)) return;
  VEZedovav e(80, 45);
  Drag(e);
  e.isRenderTex();
  GLRenderTarget* frame = FrameTarget();
  for (auto _ : state) {
    frame->bind();
    e.render();
    glFinish();
  }
}
BENCHMARK(BM_FaceRender)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_UpdateDrag(benchmark::State& state) {
  if (!Ready(state, 1)) return;
  const int n = int(state.range(0));
  VEZedovav e(n, n);
  Drag(e);
  e.setControllPointsId(0);
  for (auto _ : state) {
    // Hands in again the drag that Drag stored, so each update starts from the same input.
    e.setDragInfo(e.pre_drag_points, e.pre_drag_flags);
    e.updateDrag();
  }
  // After the loop, unlike in the frame benchmarks: the timing covers the calls themselves, and GL
  // work still queued is completed here before the editor is destroyed.
  glFinish();
}
BENCHMARK(BM_UpdateDrag)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_UpdateEllipse(benchmark::State& state) {
  if (!Ready(state, 1)) return;
  const int n = int(state.range(0));
  VEZedovav e(n, n);
  e.setControllPointsId(0);
  for (auto _ : state) {
    // The arguments never change, so iterations differ only in what the editor itself keeps
    // between calls.
    e.SetEllipseInfo(74, {0, 0}, 73, {0, 0}, 0.62f, 0.16f, 5, 5, 0.05f, true);
    e.updateEllipse();
  }
  glFinish();
}
BENCHMARK(BM_UpdateEllipse)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

std::shared_ptr<GLTexture> Texture(const std::vector<uint8_t>& rgba, int w, int h) {
  // The array deleter matches new[]; rgba must hold w * h * 4 bytes.
  std::shared_ptr<uint8_t> pixels(new uint8_t[rgba.size()], std::default_delete<uint8_t[]>());
  std::copy(rgba.begin(), rgba.end(), pixels.get());
  auto t = std::make_shared<GLTexture>("bench", pixels, w, h, 3, 0, 0, 4);
  // Asks for the GL texture now, ahead of any timed loop.
  t->GetTexture(0, false);
  return t;
}

// n points on a jittered grid over the face box of the picture.
std::vector<float> Mesh(int n) {
  std::vector<float> p;
  // The smallest square grid that holds n points: 9 a side for 73, 23 for 500 and 32 for 1000. The
  // last rows may be left partly or wholly empty.
  const int side = int(std::ceil(std::sqrt(double(n))));
  for (int k = 0; k < n; ++k) {
    const int i = k % side, j = k / side;
    // The jitter stays below half a cell, so each point keeps to its own cell and no two coincide.
    // The sine makes it repeatable: with 9 a side, point 0 is at x = 450 + 380 * 0.5 / 9, about
    // 471.
    p.push_back(450.f + 380.f * (i + 0.5f + 0.23f * std::sin(1.7f * k)) / side);
    p.push_back(160.f + 420.f * (j + 0.5f + 0.21f * std::cos(2.3f * k)) / side);
  }
  return p;
}

void BM_FaceChangeCopyPass(benchmark::State& state) {
  if (!Ready(state, 1)) return;
  // Nothing is drawn into this source here, since only the cost of a full-frame copy matters.
  std::shared_ptr<GLRenderTarget> source = g_context.CheckAndCreateRTT("bench_source", kW, kH, 0, 0, false, GL_RGBA8);
  GLRenderTarget* frame = FrameTarget();
  for (auto _ : state) {
    frame->bind();
    g_context.CopyTex(source->getTex(), 0, 0, 0);
    glFinish();
  }
}
BENCHMARK(BM_FaceChangeCopyPass)->Unit(benchmark::kMillisecond);

void BM_FaceChangeFilter(benchmark::State& state) {
  if (!Ready(state, 1)) return;
  const std::vector<uint8_t> picture = Picture();
  std::shared_ptr<GLTexture> base = Texture(picture, kW, kH), face = Texture(picture, kW, kH);
  std::shared_ptr<GLTexture> mask = Texture(std::vector<uint8_t>(64 * 64 * 4, 255), 64, 64);
  FaceChangeInput in;
  in.check_a = in.check_b = "on";
  in.mask_vs = "void main(){ st = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
  in.mask_fs = "void main(){ gl_FragColor = texture2D(tex, st); }";
  in.face_vs = "void main(){ st_dst = st1; st_src = st2; st_mask = st3; gl_Position = vec4(st1 * 2.0 - 1.0, 0.0, 1.0); }";
  // The max with 0.01 keeps the division finite when the two user colours are equal in a channel.
  in.face_fs =
      "void main(){ vec4 c = texture2D(tex, st_src); vec3 k = (c.rgb - userColor1) / max(userColor2 - userColor1, 0.01);"
      " gl_FragColor = vec4(mix(modelColor1, modelColor2, k) * texture2D(tex_mask, st_mask).r, 1.0); }";
  // The input holds raw pointers, so the shared pointers above must live until the loop has ended.
  in.base = base.get();
  in.face = face.get();
  in.mask = in.mask1 = mask.get();
  in.base_mesh = in.face_mesh = Mesh(int(state.range(0)));
  // Scales the picture's pixels to the 64 x 64 mask. Even entries are x and are divided by 1280,
  // odd ones are y and are divided by 720, so (640, 360) becomes (32, 32).
  for (size_t i = 0; i < in.base_mesh.size(); ++i) in.mask_mesh.push_back(in.base_mesh[i] * 64.f / (i % 2 ? kH : kW));
  in.face_landmarks = in.base_landmarks = Face(0.f);
  // Two triangles as x, y pairs that cover the same box Mesh spreads its points over, 450 to 830
  // by 160 to 580.
  in.base_triangles = in.face_triangles = {450, 160, 830, 160, 830, 580, 450, 160, 830, 580, 450, 580};
  in.face_low = in.face_high = in.base_low = in.base_high = 0.1f;
  GLRenderTarget* frame = FrameTarget();
  for (auto _ : state) {
    frame->bind();
    // Any result but 0 counts as a refusal and ends the run, so a rejected input is not reported
    // as a fast filter.
    if (CFaceTransfer::get_instance().FaceChangeFilter(in) != 0) {
      state.SkipWithError("the filter refused its input");
      break;
    }
    glFinish();
  }
}
BENCHMARK(BM_FaceChangeFilter)->Arg(73)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
