// The face-region masks of one face at 1280x720 (the main mask through DrawFaceMaskV2 and three
// masks into named targets, as the beauty controller draws them), each frame finished on the GL
// side; its baseline is the plain copy pass BM_CopyPass_1280x720 of blur_bench.cpp in the same
// run. The makeup layers on one face at 1280x720: one native layer pass, and the first-generation
// pipeline (lip, face, eye and brow layers and the brow warp, after the working targets are made
// ready), against the same copy pass; the script brow warp with and without a triangle list.
// And the CPU time of one eye layer's geometry (CalcPointsWithIndex) against the bare
// template mapping of the same points. The second-generation pipeline on one face at 1280x720
// with every layer, the occlusion copy and mix and the brow warp, or with every layer off, against
// the same copy pass; and the CPU time of its point building alone. The makeup controller's filter
// on one face with every layer (lip types 0, 6 and 7, the occlusion pass on and off) against the
// same copy pass, and a makeup item's whole frame through vkRenderItemsEx against upload, copy
// pass and read-back (BM_RenderBaselineCopy/with_io:1 of render_items_bench.cpp), and the makeup
// example's whole frame on the face photograph against the same baseline.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <vivazur_test.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_gl.h"
#include "example_frame.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/kelo_context.h"
#include "face_change/triangulate.h"
#include "face_makeup/face_template_api.h"
#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/item_factory.h"
#include "core/raw_item.h"
#include "common/zip_file.h"
#include "modules/makeup/makeup.h"
#include "modules/makeup/makeup_controller.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "support/zip_writer.h"
#include "modules/makeup/makeup_pipeline2.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "tests/modules/makeup/makeup_pipeline2_fixture.h"
#include "support/alloc_counter.h"
#include "support/gl_test.h"
#include "script/dukglue/public_util.h"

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

// One makeup item's mesh data, sized as the makeup controller passes them: a face mesh of 99
// points, eyes of 54 points a side, brows of 17, and a brow warp of 61 points a brow.
constexpr const char kLayerVertex[] = "void main(){ stf = Ps; uv = UV; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kWarpFirst[] = "void main(){ stf = st; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kWarpSecond[] = "void main(){ stf = Ps; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }";
constexpr const char kWarpFragment[] = "void main(){ gl_FragColor = texture2D(tex, stf); }";

std::string Tint(const char* mix) {
  return std::string("void main(){ vec4 c = texture2D(tex, stf); gl_FragColor = vec4(mix(c.rgb, vec3(") + mix +
         "), 0.3 * (1.0 - abs(uv.x - 0.5))), 1.0); }";
}

std::vector<int> Fan(int first, int count) {
  std::vector<int> t;
  for (int i = 1; i + 1 < count; ++i) t.insert(t.end(), {first, first + i, first + i + 1});
  return t;
}

std::vector<float> Grid(int points, float scale) {
  std::vector<float> uv;
  for (int i = 0; i < points; ++i)
    uv.insert(uv.end(), {scale * (0.1f + 0.8f * float(i % 9) / 8), scale * (0.1f + 0.8f * float(i / 9 % 9) / 8)});
  return uv;
}

void MakeupItem(CMakeup& m) {
  std::string warp = "({lens: [";
  for (int i = 0; i < 13; ++i) warp += (i ? "," : "") + std::to_string(0.02 * (i % 4));
  warp += "], angles: [";
  for (int i = 0; i < 13; ++i) warp += (i ? "," : "") + std::to_string(0.25 * i);
  warp += "], brow_origin: [";
  for (int i = 0; i < 17; ++i) warp += (i ? "," : "") + std::to_string(10 * i + 15) + "," + std::to_string(40 + 4 * (i % 5));
  warp += "]})";
  const DukValue warpData = dukglue_peval<DukValue>(g_context.m_jscontext.get(), warp.c_str());
  std::vector<int> faceIndex;
  for (int i = 0; i < 80; ++i) faceIndex.push_back(i);
  std::vector<float> faceUv;
  for (int i = 0; i < 80; ++i) faceUv.insert(faceUv.end(), {0.1f + 0.01f * float(i), 0.9f - 0.01f * float(i)});
  std::vector<float> eyeUv = Grid(54, 1.0f), second = Grid(54, 1.0f);
  eyeUv.insert(eyeUv.end(), second.begin(), second.end());
  std::vector<int> eyeEbo = Fan(0, 54), other = Fan(54, 54);
  eyeEbo.insert(eyeEbo.end(), other.begin(), other.end());
  std::vector<int> browEbo = Fan(0, 17), browOther = Fan(17, 17);
  browEbo.insert(browEbo.end(), browOther.begin(), browOther.end());
  std::vector<int> warpEbo = Fan(0, 61), warpOther = Fan(61, 61);
  warpEbo.insert(warpEbo.end(), warpOther.begin(), warpOther.end());
  std::vector<int> browPairs;
  for (int i = 0; i < 88; ++i) browPairs.push_back(i % 17);
  m.MakeupDataInit_Native({0, 0, 0, 1, 1, 1, 1, 0}, {0, 1, 2, 0, 2, 3}, 0, {}, faceIndex, 540, 960, faceUv,
                          Grid(99, 1.0f), Fan(0, 99), eyeUv, eyeEbo, 300, 200, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                          kLayerVertex, Tint("0.8, 0.2, 0.3"), kLayerVertex, Tint("0.9, 0.7, 0.6"), kLayerVertex,
                          Tint("0.4, 0.3, 0.6"), kLayerVertex, Tint("0.3, 0.2, 0.1"), Grid(17, 1.0f), Fan(0, 17), 200,
                          100, warpData, warpEbo, browPairs, kWarpFirst, kWarpSecond, kWarpFragment, 0);
}

// The frame's raw input for the working targets.
GLuint PointRawInput() {
  const GLuint input = Texture(kWidth, kHeight);
  dukglue_peval<void>(g_context.m_jscontext.get(),
                      ("var Vantelisk = typeof Vantelisk == 'object' ? Vantelisk : {};"
                       " Vantelisk.m_is_bgra = 0; Vantelisk.m_texid_raw_input = " + std::to_string(input) + ";")
                          .c_str());
  return input;
}

void EndMakeupBench(GLuint input) {
  glDeleteTextures(1, &input);
  CMakeup::Instance()->OnDeviceLost();
  CMakeup::Instance()->m_frameRtt = nullptr;
  GLRenderTarget::CurRtt = nullptr;
  g_context.ReleaseGLResources();
}

bool BeginMakeupBench(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return false;
  }
  g_context.g_image_w = kWidth;
  g_context.g_image_h = kHeight;
  return true;
}

// 0: one face-colour layer pass; 1: the pipeline with every layer and the warp.
void BM_MakeupLayers_1280x720(benchmark::State& state) {
  if (!BeginMakeupBench(state)) return;
  CMakeup& m = *CMakeup::Instance();
  MakeupItem(m);
  const GLuint input = PointRawInput();
  const std::vector<float> landmarks = Landmarks();
  const std::vector<float> lip = {0.42f, 0.55f, 0.42f, 0.65f, 0.58f, 0.65f, 0.58f, 0.55f};
  uniform_native strength;
  strength.value = 0.7f;
  const std::map<std::string, uniform_native> on = {{"strength", strength}};
  const std::string lengths = "lens", angles = "angles";
  const std::vector<float> face = {0.3f, 0.3f, 0.7f, 0.3f, 0.7f, 0.7f, 0.3f, 0.7f, 0, 0, 1, 0, 1, 1, 0, 1};
  const std::vector<int> quad = {0, 1, 2, 0, 2, 3};
  const std::string faceShader = Tint("0.9, 0.7, 0.6"), name = "face_makeup", vertex = kLayerVertex;
  const bool pipeline = state.range(0) == 1;
  const auto frame = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLRenderTarget::CurRtt = nullptr;
    m.CheckRttAndRenderInput();
    if (pipeline)
      m.MakeupPipeline_Native(landmarks, kWidth, kHeight, on, lip, on, on, on, 1.0f, lengths, angles, {});
    else
      m.MakeupFilterPassKELO_Native(vertex, faceShader, on, face, quad, 0, name, {});
    glFinish();
  };
  frame();
  const size_t techniques = g_context.m_techniques.size(), buffers = g_context.m_vbos.size();
  if (pipeline && !g_context.m_vbos.count("warp_makeup")) {
    state.SkipWithError("the pipeline drew no warp");
    EndMakeupBench(input);
    return;
  }
  if (!pipeline) {  // the canvas once; each iteration one layer of the ping-pong
    for (auto _ : state) {
      m.MakeupFilterPassKELO_Native(vertex, faceShader, on, face, quad, 0, name, {});
      glFinish();
    }
  } else {
    for (auto _ : state) frame();
  }
  state.counters["techniques_added"] = double(g_context.m_techniques.size() - techniques);
  state.counters["buffers_added"] = double(g_context.m_vbos.size() - buffers);
  EndMakeupBench(input);
}
BENCHMARK(BM_MakeupLayers_1280x720)->ArgName("layer0_pipeline1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The script brow warp of both brows (122 points a half): 0 with the item's triangle list, 1 with
// none, so each call triangulates the points.
void BM_MakeupScriptWarp_1280x720(benchmark::State& state) {
  if (!BeginMakeupBench(state)) return;
  CMakeup& m = *CMakeup::Instance();
  const GLuint input = PointRawInput();
  std::vector<float> points;
  for (int half = 0; half < 2; ++half)
    for (int i = 0; i < 122; ++i) {
      const float a = 2 * kPi * float(i % 61) / 61, r = 40.0f + float(i % 7) * 6;
      points.insert(points.end(), {(i < 61 ? 540.0f : 740.0f) + r * std::cos(a) + float(half) * 2,
                                   260.0f + 0.5f * r * std::sin(a)});
    }
  std::vector<int> triangles = Fan(0, 61), other = Fan(61, 61);
  triangles.insert(triangles.end(), other.begin(), other.end());
  if (state.range(0) == 1) triangles.clear();
  auto entry = g_context.CheckAndCreateRTT("g_rtt_context9", kWidth, kHeight, 0, 0, false, GL_RGBA8);
  entry->bind();
  dukglue_peval<void>(g_context.m_jscontext.get(),
                      ("Vantelisk.m_texid_raw_input = " + std::to_string(entry->getTex()) + ";").c_str());
  const std::string first = kWarpFirst, second = kWarpSecond, fragment = kWarpFragment;
  const DukValue none;
  m.MakeupWarpKELO(kWidth, kHeight, first, fragment, second, none, points, 0, triangles);
  glFinish();
  for (auto _ : state) {
    m.MakeupWarpKELO(kWidth, kHeight, first, fragment, second, none, points, 0, triangles);
    glFinish();
  }
  entry.reset();
  EndMakeupBench(input);
}
BENCHMARK(BM_MakeupScriptWarp_1280x720)->ArgName("triangles0_none1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The second-generation pipeline: 0 with every layer, the occlusion copy and mix and the brow
// warp; 1 with every layer off (the point lists and the write-back only).
void BM_MakeupPipeline2_Native_1280x720(benchmark::State& state) {
  if (!BeginMakeupBench(state)) return;
  CMakeup& m = *CMakeup::Instance();
  kelo::test::MeshArgs args = kelo::test::SecondGenArgs(
      dukglue_peval<DukValue>(g_context.m_jscontext.get(), kelo::test::BrowWarpObjectText().c_str()));
  args.texts[1] = args.texts[2] = args.texts[3] = Tint("0.8, 0.2, 0.3");
  args.texts[10] = args.texts[11] = Tint("0.3, 0.2, 0.1");
  args.SecondGeneration(m);
  const GLuint input = PointRawInput();
  const std::vector<float> landmarks = kelo::test::SecondGenFace(float(kHeight));
  uniform_native strength;
  strength.value = 0.7f;
  const bool layers = state.range(0) == 0;
  std::map<std::string, uniform_native> on, off;
  if (layers) on = {{"strength", strength}};
  auto mask = g_context.CheckAndCreateRTT("fbo_occu_pass", kWidth / 2, kHeight / 2, 0, 0, false, GL_RGBA8);
  g_context.m_frame_ai_type = layers ? uint64_t(kelo::VKAITYPE_FACEPROCESSOR_LIPSOCCUSEGMENT) : 0;
  const std::vector<float> lip = {0.24f, 0.66f, 0.24f, 0.76f, 0.33f, 0.76f, 0.33f, 0.66f};
  const std::vector<float> extra = {0.28f, 0.5f, 0.25f, 0.55f, 0.31f, 0.55f};
  const std::string lens = "lens1", angles = "angles1";
  const auto frame = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLRenderTarget::CurRtt = nullptr;
    m.CheckRttAndRenderInput();
    m.MakeupPipeline2_Native(landmarks, landmarks, kWidth, kHeight, kWidth, kHeight, on, lip, on, on, on,
                             layers ? 1.0f : 0.0f, lens, angles, {}, 1, 1, 0, 0, 0, 0, 0, {}, false, 0.9f, 0.9f, 0.9f,
                             0.9f, on, extra);
    glFinish();
  };
  frame();
  if (layers && !(g_context.m_vbos.count("warp_makeup") && g_context.m_vbos.count("back_occu") &&
                  g_context.m_vbos.count("eye_makeup_up_new"))) {
    state.SkipWithError("the pipeline left out a layer");
    EndMakeupBench(input);
    return;
  }
  const size_t techniques = g_context.m_techniques.size(), buffers = g_context.m_vbos.size() + g_context.m_ebos.size();
  const size_t targets = g_context.m_rtts.size();
  for (auto _ : state) frame();
  state.counters["techniques_added"] = double(g_context.m_techniques.size() - techniques);
  state.counters["buffers_added"] = double(g_context.m_vbos.size() + g_context.m_ebos.size() - buffers);
  state.counters["targets_added"] = double(g_context.m_rtts.size() - targets);
  mask.reset();
  g_context.m_frame_ai_type = 0;
  EndMakeupBench(input);
}
BENCHMARK(BM_MakeupPipeline2_Native_1280x720)
    ->ArgName("layers0_off1")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The CPU side of one pipeline run: the face set-up and outline, both eye lists of the second
// template, both brow lists and the brow-warp points.
void BM_MakeupPipeline2Points(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  CMakeup& m = *CMakeup::Instance();
  kelo::test::SecondGenArgs(
      dukglue_peval<DukValue>(g_context.m_jscontext.get(), kelo::test::BrowWarpObjectText().c_str()))
      .SecondGeneration(m);
  const std::vector<float> landmarks = kelo::test::SecondGenFace(float(kHeight));
  kelo::makeup::FaceSetup face;
  kelo::makeup::EyeLists eyes;
  kelo::makeup::BrowWarpData warp;
  static const std::vector<int> kNoPairs;
  for (auto _ : state) {
    kelo::makeup::BuildFaceSetup(m, landmarks, kWidth, kHeight, face, "bench");
    kelo::makeup::BuildEyeLists(m, landmarks, true, 1.2f, eyes, "bench");
    for (int side : {1, -1})
      benchmark::DoNotOptimize(m.CalcPointsWithIndex(
          kelo::makeup::kBrowPointOrder, landmarks, 12, 6, m.Data().m_browUv, m.Data().m_browTemplatePoints, kNoPairs,
          0, side, 1.0f, side > 0 ? 0 : 13, m.Data().m_browImgWidth, m.Data().m_browImgHeight, 0));
    kelo::makeup::BrowWarpLists(m, "lens1", "angles1", warp, "bench");
    kelo::makeup::BrowWarpPoints(m, m.Data().m_browOrigin, landmarks, kWidth, kHeight, warp, "bench");
    benchmark::DoNotOptimize(warp.points.data());
  }
}
BENCHMARK(BM_MakeupPipeline2Points);

}  // namespace

namespace {

// One stand-in face of the fixture's 239 points in a 720-pixel square, with a face occlusion mask.
bool TrackMakeupFace() {
  const std::vector<float> face = kelo::test::SecondGenFace(float(kHeight));
  const nlohmann::json mask = {{"width", 64}, {"height", 64}, {"fill", 0.8}};
  const nlohmann::json entry = {{"rect", {100, 100, 520, 560}},      {"score", 0.9},
                                {"track_id", 1},                      {"landmarks", std::vector<float>(face.begin(), face.begin() + 150)},
                                {"dense_landmarks", face},            {"landmarks_extra", {300, 300, 400, 300, 350, 350}},
                                {"face_occlusion_mask", mask},        {"face_occlusion_matrix", {0.1, 0, 0, 0, 0.1, 0}}};
  return kelo::test::TrackStandInFaces(nlohmann::json::array({entry}), kWidth, kHeight);
}

std::vector<unsigned char> Zipped(const kelo::test::PackageEntries& files) {
  kelo::test::ZipWriter zip;
  for (const auto& [name, bytes] : files) zip.Add(name, bytes);
  return zip.Finish();
}

// The filter of a controller loaded from the every-layer package: lip type from the first
// argument, the occlusion pass with the second set to 1.
void BM_MakeupFilter_1280x720(benchmark::State& state) {
  if (!BeginMakeupBench(state) || !TrackMakeupFace()) {
    state.SkipWithError("no GL context or no stand-in face");
    return;
  }
  const GLuint input = PointRawInput();
  auto item = std::make_shared<CRawItem>(std::make_shared<CVeraRUD::CZipFile>(
      std::make_shared<std::vector<unsigned char>>(Zipped(kelo::test::MakeupItemFiles("({})", true)))));
  kelo::PreloadImages(*item, false);
  g_context.m_current_item = item.get();
  MakeUpController::Indices().live.clear();
  MakeUpController::Indices().current = 0;
  auto c = std::make_unique<MakeUpController>();
  duk_context* ctx = g_context.m_jscontext.get();
  const DukValue brow = dukglue_peval<DukValue>(
      ctx, ("(function(){ var b = " + kelo::test::BrowWarpObjectText() + "; b.ebo_final = [0, 1, 13, 1, 2, 14];" +
             kelo::test::MouthMeshText("b") + " return b; })()")
                .c_str());
  c->LoadResource(brow, brow);
  g_context.m_current_item = nullptr;
  c->param_.lip_type = float(state.range(0));
  c->param_.makeup_lip_color = {0.8f, 0.1f, 0.2f, 1.0f};
  c->param_.makeup_lip_color_v2 = {0.8f, 0.1f, 0.2f, 1.0f};
  c->param_.makeup_pupil_color = {0.2f, 0.3f, 0.8f, 1.0f};
  c->param_.brow_warp = 1;
  const bool occlusion = state.range(1) == 1;
  c->param_.makeup_occlusion = occlusion ? 1.0f : 0.0f;
  g_context.m_frame_ai_type =
      uint64_t(kelo::VKAITYPE_FACEPROCESSOR) | (occlusion ? uint64_t(kelo::VKAITYPE_FACEPROCESSOR_FACEOCCUSEGMENT) : 0);
  const DukValue args = dukglue_peval<DukValue>(
      ctx, ("(function(){ var l = " + nlohmann::json(kelo::test::SecondGenFace(float(kHeight))).dump() +
            "; return {landmarks: l, landmarks_origin: l, w: 1280, h: 720, w_dd: 1280, h_dd: 720, face_ord: 0,"
            " rotation: [0, 0, 0, 1]}; })()")
                .c_str());
  const auto frame = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLRenderTarget::CurRtt = nullptr;
    benchmark::DoNotOptimize(c->MakeupFilter(args));
    glFinish();
  };
  frame();
  frame();
  const size_t techniques = g_context.m_techniques.size(), targets = g_context.m_rtts.size();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_call"] = double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  state.counters["techniques_added"] = double(g_context.m_techniques.size() - techniques);
  state.counters["targets_added"] = double(g_context.m_rtts.size() - targets);
  c.reset();
  g_context.m_frame_ai_type = 0;
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(kelo::VKAITYPE_FACEPROCESSOR));
  EndMakeupBench(input);
}
BENCHMARK(BM_MakeupFilter_1280x720)
    ->ArgNames({"lip_type", "occlusion"})
    ->Args({0, 1})
    ->Args({6, 1})
    ->Args({7, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

// A makeup item's whole frame as a host renders it.
void BM_MakeupFullFrame_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1 || !TrackMakeupFace()) {
    state.SkipWithError("no GL context, set-up or stand-in face");
    return;
  }
  const std::vector<unsigned char> package = Zipped(kelo::test::MakeupItemFiles(kelo::test::MakeupItemScript(), true));
  int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  if (item <= 0) {
    state.SkipWithError("the makeup item was refused");
    return;
  }
  std::vector<uint8_t> in(size_t(kWidth) * kHeight * 4, 128), out(in.size());
  int id = 0;
  auto frame = [&] {
    benchmark::DoNotOptimize(vkRenderItemsEx(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(),
                                             kWidth, kHeight, id++, &item, 1));
  };
  frame();
  frame();
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] = double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  vkDestroyItem(item);
  frame();
  VkAIWrapper::Instance().AIOnDemandReleaseModel(int(kelo::VKAITYPE_FACEPROCESSOR));
}
BENCHMARK(BM_MakeupFullFrame_1280x720)->Unit(benchmark::kMillisecond);

// The makeup example's whole frame with its every layer on, as a host renders it: the face
// photograph's top band at 1280x720 through examples/items/makeup with the photograph's stand-in
// face. Baseline: BM_RenderBaselineCopy/with_io:1 in the same run
// (--benchmark_filter='MakeupExampleFrame|RenderBaselineCopy/with_io:1'). Counter: C++
// allocations per warm frame, the AI stand-in's own left out (0 is the aim). Needs the photograph.
void BM_MakeupExampleFrame_1280x720(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1 ||
      !kelo::bench::WatchModules(reinterpret_cast<const void*>(&vkRenderItemsEx2),
                                 dlsym(RTLD_DEFAULT, "VKAI_NewImageView"))) {
    state.SkipWithError("no GL context, set-up or library ranges");
    return;
  }
  kelo::bench::ExampleFrame frame;
  std::string error;
  if (!kelo::bench::MakeExampleFrame("makeup", kWidth, kHeight, frame, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  VKAITEST_SetTraceEnabled(0);
  frame.Render();  // builds the targets and programmes
  frame.Render();
  const auto ours = [] { return kelo::bench::CppAllocations() - kelo::bench::StandInCppAllocations(); };
  const long before = ours();
  for (auto _ : state) benchmark::DoNotOptimize(frame.Render());
  state.counters["allocs_per_frame"] = double(ours() - before) / double(state.iterations());
  VKAITEST_SetTraceEnabled(1);
  kelo::bench::EndExampleFrame(frame);
}
BENCHMARK(BM_MakeupExampleFrame_1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
