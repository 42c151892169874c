// The face-region masks of one face at 1280x720 (the main mask through DrawFaceMaskV2 and three
// masks into named targets, as the beauty controller draws them), each frame finished on the GL
// side; its baseline is the plain copy pass BM_CopyPass_1280x720 of blur_bench.cpp in the same
// run. And the CPU time of one eye layer's geometry (CalcPointsWithIndex) against the bare
// template mapping of the same points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "face_change/triangulate.h"
#include "face_makeup/face_template_api.h"
#include "modules/makeup/makeup.h"
#include "support/alloc_counter.h"
#include "support/gl_test.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kTemplateWidth = 540, kTemplateHeight = 960;
constexpr float kPi = 3.14159265f;

// 209 landmarks of a face filling the middle of the frame: the jaw, the inner points, the eye
// centres, the eye contours and the brows, as the trackers number them.
std::vector<float> Landmarks() {
  std::vector<float> p;
  const auto ellipse = [&p](int n, float cx, float cy, float rx, float ry, float a0, float span) {
    for (int i = 0; i < n; ++i) {
      const float a = a0 + span * float(i) / float(n);
      p.insert(p.end(), {cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
  };
  ellipse(15, 640, 330, 230, 300, kPi, -kPi * 15 / 14);  // jaw
  ellipse(7, 540, 300, 50, 20, 0, 2 * kPi);
  ellipse(7, 740, 300, 50, 20, 0, 2 * kPi);
  ellipse(16, 640, 430, 80, 60, 0.3f, 2 * kPi);
  while (p.size() < 2 * 73) p.insert(p.end(), {480 + float(p.size() % 13) * 25, 250 + float(p.size() % 7) * 40});
  p.insert(p.end(), {540, 300, 740, 300});
  ellipse(22, 540, 300, 45, 18, 0, 2 * kPi);
  ellipse(22, 740, 300, 45, 18, 0, 2 * kPi);
  ellipse(13, 540, 260, 60, 20, kPi * 1.1f, kPi * 0.8f);
  ellipse(13, 740, 260, 60, 20, kPi * 1.1f, kPi * 0.8f);
  while (p.size() < 2 * 209) ellipse(1, 640, 470, 40 + float(p.size() % 9), 25, float(p.size()), 0);
  return p;
}

// The mask template: the face's first 73 points and 7 forehead points in the 540x960 standard
// face, its coordinates, and a Delaunay triangulation of the mesh the renderer builds.
struct MaskTemplate {
  std::vector<float> landmarks = Landmarks();
  std::vector<float> points, uv, standard;
  std::vector<unsigned short> indices;
  std::vector<std::map<std::string, std::vector<float>>> uniforms;
  MaskTemplate() {
    for (size_t i = 0; i < 2 * 73; i += 2) {
      uv.push_back((landmarks[i] - 340) / 600);
      uv.push_back(landmarks[i + 1] / kHeight);
    }
    for (int i = 0; i < 7; ++i) {
      points.push_back(kTemplateWidth * (0.25f + 0.08f * float(i)));
      points.push_back(kTemplateHeight * 0.2f);
      uv.push_back(points[points.size() - 2] / kTemplateWidth);
      uv.push_back(points.back() / kTemplateHeight);
    }
    standard.assign(2 * 109, 0.5f);
  }
};

// A mask fragment shader of the mask's own kind: the template mask sampled with eight-tap
// antialiasing, times the frame's colour weight.
constexpr const char kMaskVertex[] =
    "void main(){ uv = st; stf = st2; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kMaskFragment[] =
    "uniform vec2 sampleDirs[8];\n"
    "void main(){\n"
    "  vec4 sum = texture2D(tex_mask, uv);\n"
    "  for (int i = 0; i < 8; ++i) sum += texture2D(tex_mask, uv + sampleDirs[i] * 0.002);\n"
    "  vec4 frame = texture2D(tex_origin, stf);\n"
    "  gl_FragColor = vec4(sum.rgb / 9.0 * (0.5 + 0.5 * frame.g), 1.0);\n"
    "}\n";

GLuint Texture(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i / 4) % 253 + i % 4 * 5);
  return kelo::test::RgbaTexture(w, h, px.data(), GL_LINEAR);
}

// The triangles of the built mesh, read back from the vertex buffer of a first draw.
std::vector<unsigned short> Triangulated() {
  const GLuint vbo = GLuint(GLBuffer::QueryManagedArrayBuffer("face_mask_vbo_key"));
  std::vector<float> ps(2 * 109);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(ps.size() * sizeof(float)), ps.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  std::vector<double> coords;
  for (size_t i = 0; i < ps.size(); i += 2) coords.insert(coords.end(), {double(ps[i]) * kWidth, double(ps[i + 1]) * kHeight});
  triangulateio in, out;
  init_trianglulateio(&in);
  init_trianglulateio(&out);
  in.pointlist = coords.data();
  in.numberofpoints = 109;
  std::vector<unsigned short> indices;
  char switches[] = "Qz";
  if (triangulate(switches, &in, &out, nullptr) == 0)
    for (int i = 0; i < 3 * out.numberoftriangles; ++i) indices.push_back(static_cast<unsigned short>(out.trianglelist[i]));
  in.pointlist = nullptr;
  reset_triangle_struct(&out);
  return indices;
}

double PerIteration(long count, const benchmark::State& state) {
  return static_cast<double>(count) / static_cast<double>(state.iterations());
}

void BM_FaceMasksOneFace_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  g_context.g_image_w = kWidth;
  g_context.g_image_h = kHeight;
  MaskTemplate t;
  const GLuint mask = Texture(512, 512), origin = Texture(kWidth, kHeight);
  std::vector<float> dirs;
  for (int i = 0; i < 8; ++i) dirs.insert(dirs.end(), {std::cos(kPi * i / 4), std::sin(kPi * i / 4)});
  t.uniforms = {{{"tex_mask", {float(mask)}}, {"tex_origin", {float(origin)}}, {"arrvec2_sampleDirs", dirs}},
                {{"arrvec2_sampleDirs", std::vector<float>(dirs.begin(), dirs.begin() + 8)}}};
  CMakeup& m = *CMakeup::Instance();
  const std::string targets[] = {"face_mask_rtt_fold_pouch", "face_mask_rtt_threed", "delspotmask_rtt_threed"};
  // Held as strings, as a caller keeps its shader texts, so the loop builds no temporaries.
  const std::string fragment = kMaskFragment, vertex = kMaskVertex, noSecondPass;
  const auto draw = [&] {
    long drawn = m.DrawFaceMaskV2(t.landmarks, t.points, t.uv, t.standard, t.indices, kWidth, kHeight, kTemplateWidth,
                                  kTemplateHeight, kWidth, kHeight, 0, fragment, vertex, noSecondPass, t.uniforms, 0,
                                  false, 0, 1, false) != 0;
    for (const std::string& name : targets)
      drawn += m.DrawFaceMaskV2ForRttName(t.landmarks, t.points, t.uv, t.standard, t.indices, kWidth, kHeight,
                                          kTemplateWidth, kTemplateHeight, kWidth, kHeight, 0, fragment, vertex,
                                          noSecondPass, t.uniforms, name, 0, 1) != 0;
    return drawn;
  };
  draw();  // builds the mesh once, for its triangulation
  t.indices = Triangulated();
  draw();  // the programs, targets and buffers
  glFinish();
  const size_t techniques = g_context.m_techniques.size();
  long drawn = 0;
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    drawn += draw();
    glFinish();
  }
  state.counters["allocs_per_frame"] = PerIteration(kelo::bench::CppAllocations() - before, state);
  state.counters["masks_per_frame"] = PerIteration(drawn, state);
  state.counters["triangles"] = double(t.indices.size() / 3);
  state.counters["techniques_added"] = double(g_context.m_techniques.size() - techniques);
  glDeleteTextures(1, &mask);
  glDeleteTextures(1, &origin);
  GLRenderTarget::CurRtt = nullptr;
  g_context.ReleaseGLResources();
}
BENCHMARK(BM_FaceMasksOneFace_1280x720)->Unit(benchmark::kMillisecond);

// One eye layer as the first-generation pipeline builds it: the eye block's 22 contour points,
// 27 template points and 10 midpoints.
struct EyeLayer {
  std::vector<float> landmarks = Landmarks();
  std::vector<int> indices, midpoints;
  std::vector<float> uv, templ;
  EyeLayer() {
    for (int i = 0; i < 22; ++i) indices.push_back(i);
    for (int i = 0; i < 49; ++i) uv.insert(uv.end(), {0.2f + 0.6f * float(i % 7) / 6, 0.3f + 0.4f * float(i / 7) / 6});
    for (int p = 22; p <= 48; ++p) templ.insert(templ.end(), {300 * uv[size_t(2 * p)], 200 * uv[size_t(2 * p + 1)]});
    for (int k = 0; k < 10; ++k) midpoints.insert(midpoints.end(), {k, k + 22});
  }
};

void BM_CalcPointsWithIndexEyeLayer(benchmark::State& state) {
  const EyeLayer e;
  CMakeup& m = *CMakeup::Instance();
  size_t points = 0;
  for (auto _ : state) {
    std::vector<float> out =
        m.CalcPointsWithIndex(e.indices, e.landmarks, 0, 8, e.uv, e.templ, e.midpoints, 0, 1, 1.0f, 0, 300, 200, 0);
    points = out.size() / 2;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["points"] = double(points);
}
BENCHMARK(BM_CalcPointsWithIndexEyeLayer);

// Baseline: the template mapping alone for the same 27 points, into storage kept across calls.
void BM_CalcPosFromUVEyeTemplate(benchmark::State& state) {
  const EyeLayer e;
  std::vector<float> out(e.templ.size());
  const float pA[2] = {300 * e.uv[0], 200 * e.uv[1]}, pB[2] = {300 * e.uv[16], 200 * e.uv[17]};
  const float qA[2] = {e.landmarks[150], e.landmarks[151]}, qB[2] = {e.landmarks[166], e.landmarks[167]};
  for (auto _ : state) {
    CalcPosFromUV(out.data(), e.templ.data(), 27, nullptr, 0, nullptr, pA, pB, qA, qB, 1, 300, 200, 1.0f);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CalcPosFromUVEyeTemplate);

}  // namespace
