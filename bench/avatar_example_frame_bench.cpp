// The avatar example's frame at 1280x720 as render.sh draws it (its controller item with the body,
// background and light bundles bound into a scene of the controller, shadows on) through
// vkRenderItemsEx2; against a copy pass (vkRenderItemsEx2 with no items: the input in, the output
// out) and against the frame's own draws issued in raw GL: the draw calls of a warm library frame
// are recorded in order with their program, vertex array, index buffer, uniform-buffer bindings,
// textures, target and switches, and so are the frame's uniform-buffer uploads (the same bytes);
// the recording is replayed each frame with the same upload of the input and the same read-back
// of the output.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_render_api.h"
#include "core/gl/gl_api.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "render_frames.h"
#include "support/alloc_counter.h"
#include "support/zip_writer.h"
#include "utils/log.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kBindings = 16, kUnits = 16;

// A bundle folder of the avatar example completed by its make_files.py and archived.
std::vector<unsigned char> AvatarBundle(const std::string& bundle) {
  const fs::path example = fs::path(KELO_EXAMPLES_DIR) / "avatar";
  const fs::path work = fs::temp_directory_path() / ("kelo_bench_avatar_" + bundle + "_" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(example / bundle, work, fs::copy_options::recursive);
  if (bundle == "body" || bundle == "background") {
    const std::string command =
        "python3 " + (example / "make_files.py").string() + " " + bundle + " " + work.string();
    if (std::system(command.c_str()) != 0) return {};
  }
  kelo::test::ZipWriter zip;
  for (const auto& file : fs::recursive_directory_iterator(work)) {
    if (!file.is_regular_file()) continue;
    std::ifstream bytes(file.path(), std::ios::binary);
    zip.Add(fs::relative(file.path(), work).generic_string(),
            std::string(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>()));
  }
  fs::remove_all(work);
  return zip.Finish();
}

int Item(std::vector<unsigned char> package) {
  return package.empty() ? 0 : vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
}

// The controller item with the example's bundles bound into a current scene of its own; 0 when a
// package or the binding was refused.
int MakeAvatarScene(std::vector<int>& bundles) {
  const int controller = Item(AvatarBundle("controller"));
  for (const char* name : {"body", "background", "light"}) bundles.push_back(Item(AvatarBundle(name)));
  const int scene = vkCreateScene();
  if (controller <= 0 || scene <= 0 || vkSetCurrentScene(scene) != 1 || vkCreateInstance(scene) <= 0) return 0;
  if (vkBindItemsToScene(scene, bundles.data(), static_cast<int>(bundles.size())) != 3) return 0;
  vkEnableShadow(scene, 1);
  return controller;
}

// One draw of a library frame, with what it read from the GL state.
struct RecordedDraw {
  GLint framebuffer = 0, program = 0, vao = 0, ebo = 0;
  std::array<GLint, 4> viewport{};
  GLenum mode = GL_TRIANGLES, type = GL_UNSIGNED_SHORT;
  GLsizei count = 0;
  uintptr_t offset = 0;
  std::array<GLint, kBindings> blocks{};
  std::array<GLint, kUnits> textures{};
  bool depth_test = false, blend = false, cull = false;
  GLboolean depth_mask = GL_TRUE;
};

// A uniform-buffer upload of the recorded frame: glBufferData (with its usage) or glBufferSubData.
struct RecordedUpload {
  GLint buffer = 0;
  GLintptr offset = 0;
  GLenum usage = 0;  // 0 for a sub-range
  std::vector<uint8_t> bytes;
  bool null_data = false;
};

struct RecordedOp {
  bool draw = true;
  RecordedDraw d;
  RecordedUpload u;
};

std::vector<RecordedOp>* g_recording = nullptr;
PFNGLDRAWELEMENTSPROC g_draw_elements = nullptr;
PFNGLBUFFERDATAPROC g_buffer_data = nullptr;
PFNGLBUFFERSUBDATAPROC g_buffer_sub_data = nullptr;

void RecordUpload(GLenum target, GLintptr offset, GLsizeiptr size, const void* data, GLenum usage) {
  if (target != GL_UNIFORM_BUFFER) return;
  RecordedOp op;
  op.draw = false;
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &op.u.buffer);
  op.u.offset = offset;
  op.u.usage = usage;
  op.u.null_data = data == nullptr;
  if (data) op.u.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  else op.u.bytes.resize(static_cast<size_t>(size));
  g_recording->push_back(std::move(op));
}

void RecordBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  RecordUpload(target, 0, size, data, usage);
  g_buffer_data(target, size, data, usage);
}

void RecordBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  RecordUpload(target, offset, size, data, 0);
  g_buffer_sub_data(target, offset, size, data);
}

void RecordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  RecordedDraw d;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &d.vao);
  // Only draws from vertex arrays replay safely: others point into the caller's memory.
  if (d.vao != 0) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &d.framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &d.program);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &d.ebo);
    glGetIntegerv(GL_VIEWPORT, d.viewport.data());
    d.mode = mode;
    d.count = count;
    d.type = type;
    d.offset = reinterpret_cast<uintptr_t>(indices);
    for (int i = 0; i < kBindings; ++i) glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(i), &d.blocks[i]);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int u = 0; u < kUnits; ++u) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &d.textures[u]);
    }
    glActiveTexture(static_cast<GLenum>(active));
    d.depth_test = glIsEnabled(GL_DEPTH_TEST);
    d.blend = glIsEnabled(GL_BLEND);
    d.cull = glIsEnabled(GL_CULL_FACE);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &d.depth_mask);
    g_recording->push_back(RecordedOp{true, d, {}});
  }
  g_draw_elements(mode, count, type, indices);
}

void Enable(GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); }

void Replay(const RecordedUpload& u) {
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(u.buffer));
  const void* data = u.null_data ? nullptr : u.bytes.data();
  if (u.usage)
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(u.bytes.size()), data, u.usage);
  else
    glBufferSubData(GL_UNIFORM_BUFFER, u.offset, static_cast<GLsizeiptr>(u.bytes.size()), data);
}

void ReplayFrame(const std::vector<RecordedOp>& ops) {
  GLint framebuffer = -1;
  for (const RecordedOp& op : ops) {
    if (!op.draw) {
      Replay(op.u);
      continue;
    }
    const RecordedDraw& d = op.d;
    if (d.framebuffer != framebuffer) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(d.framebuffer));
      glViewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      framebuffer = d.framebuffer;
    }
    Enable(GL_DEPTH_TEST, d.depth_test);
    Enable(GL_BLEND, d.blend);
    Enable(GL_CULL_FACE, d.cull);
    glDepthMask(d.depth_mask);
    glUseProgram(static_cast<GLuint>(d.program));
    for (int i = 0; i < kBindings; ++i)
      if (d.blocks[i]) glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), static_cast<GLuint>(d.blocks[i]));
    for (int u = 0; u < kUnits; ++u) {
      if (!d.textures[u]) continue;
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(d.textures[u]));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(static_cast<GLuint>(d.vao));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(d.ebo));
    glDrawElements(d.mode, d.count, d.type, reinterpret_cast<const void*>(d.offset));
  }
  glBindVertexArray(0);
}

std::vector<uint8_t> InputImage() {
  std::vector<uint8_t> in(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 13 + (i >> 12));
  return in;
}

int RenderWithFlags(int out_format, void* out, int in_format, void* in, int w, int h, int id, int* items, int n,
                    int flags, const uint32_t* masks) {
  return vkRenderItemsEx2(out_format, out, in_format, in, w, h, id, items, n, flags, masks);
}

class QuietLog {
 public:
  QuietLog() : level_(kelo::Log::Instance()->GetLogLevel()) { kelo::Log::Instance()->SetLogLevel(3); }
  ~QuietLog() { kelo::Log::Instance()->SetLogLevel(level_); }

 private:
  int level_;
};

void BM_AvatarExampleFrame(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  QuietLog quiet;
  std::vector<int> bundles;
  const int controller = MakeAvatarScene(bundles);
  if (controller <= 0) {
    state.SkipWithError("the avatar example was not made");
    return;
  }
  kelo::bench::TimeRenderFrames(state, RenderWithFlags, {controller});
  for (int bundle : bundles) vkDestroyItem(bundle);
  Controller::ControllerManager::GetInstance().Destroy();
}

void BM_AvatarExampleFrameCopyPass(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  QuietLog quiet;
  kelo::bench::TimeRenderFrames(state, RenderWithFlags, {});
}

void BM_AvatarExampleFrameRawGL(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext() || vkSetup(nullptr, 0, nullptr) != 1) {
    state.SkipWithError("no GL context or no set-up");
    return;
  }
  QuietLog quiet;
  std::vector<int> bundles;
  int controller = MakeAvatarScene(bundles);
  if (controller <= 0) {
    state.SkipWithError("the avatar example was not made");
    return;
  }
  std::vector<uint8_t> in = InputImage(), out(in.size());
  auto frame = [&](int id) {
    vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kWidth, kHeight, id,
                     &controller, 1, 0x1F0, nullptr);
  };
  frame(1);
  frame(2);
  std::vector<RecordedOp> ops;
  g_recording = &ops;
  g_draw_elements = glad_glDrawElements;
  g_buffer_data = glad_glBufferData;
  g_buffer_sub_data = glad_glBufferSubData;
  glad_glDrawElements = RecordDrawElements;
  glad_glBufferData = RecordBufferData;
  glad_glBufferSubData = RecordBufferSubData;
  frame(3);
  glad_glDrawElements = g_draw_elements;
  glad_glBufferData = g_buffer_data;
  glad_glBufferSubData = g_buffer_sub_data;
  g_recording = nullptr;
  size_t draws = 0, uploads = 0;
  GLint target = 0;
  for (const RecordedOp& op : ops) {
    draws += op.draw ? 1 : 0;
    uploads += op.draw ? 0 : 1;
    if (op.draw) target = op.d.framebuffer;
  }

  // The library's input upload and output read-back, by hand: a texture of the frame's size in,
  // the last draw's target out.
  GLuint input = 0;
  glGenTextures(1, &input);
  glBindTexture(GL_TEXTURE_2D, input);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    glBindTexture(GL_TEXTURE_2D, input);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, in.data());
    ReplayFrame(ops);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(target));
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs_per_frame"] =
      double(kelo::bench::CppAllocations() - before) / double(state.iterations());
  state.counters["draws_per_frame"] = double(draws);
  state.counters["uploads_per_frame"] = double(uploads);
  glDeleteTextures(1, &input);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  vkDestroyItem(controller);
  for (int bundle : bundles) vkDestroyItem(bundle);
  frame(4);  // carries the destructions out
  Controller::ControllerManager::GetInstance().Destroy();
}

BENCHMARK(BM_AvatarExampleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarExampleFrameCopyPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarExampleFrameRawGL)->Unit(benchmark::kMicrosecond);

}  // namespace
