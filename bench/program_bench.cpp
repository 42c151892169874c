// Program creation from source against creation from the program binary cache, and a warm
// GLProgramNew draw (one uniform block of 8 vec4, one texture, indexed) against raw GL.
#include <benchmark/benchmark.h>

#include "bench_gl.h"


#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "support/alloc_counter.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_program_new.h"
#include "core/kelo_context.h"
#include "core/api/kelo_package_api.h"
#include "utils/log.h"
#include "utils/sha1.h"

namespace {

// Times two ways of getting a linked program and two ways of drawing with one. All four benchmarks
// use the same vertex shader and the same fragment code, which differs only in a trailing comment,
// so results within a pair are comparable. Each first asks for the GL context, which is set up
// once and whose outcome, good or bad, is remembered for later calls; on failure the benchmark is
// skipped. The draw pair also shares its geometry, texture and uniform values.
bool MakeProgramContext() {
  static bool made = kelo::bench::EnsureGLContext() && (kelo::bench::BindTinyTarget(), true);
  return made;
}

const char kVertex[] =
    "#version 330\nin vec2 P;\nuniform block_vs { vec4 offset; };\n"
    "void main(){ gl_Position = vec4(P + offset.xy, 0.0, 1.0); }";

// The salt lands in a final line comment, so it changes the source text but not what the program
// computes. It must stay on one line, or its rest would be compiled as code.
std::string Fragment(const std::string& salt) {
  return "#version 330\nuniform block_fs { vec4 u[8]; };\nuniform sampler2D tex;\nout vec4 color;\n"
         "void main(){ vec4 s = vec4(0.0); for (int i = 0; i < 8; ++i) s += u[i];\n"
         " color = texture(tex, vec2(0.5)) * s; }\n// " +
         salt + "\n";
}

// Quiet logs while programs are made over and over; the previous level comes back at the end.
struct QuietLog {
  // The old level is read in the initializer list, before the body changes it. The destructor puts
  // it back on early returns too.
  QuietLog() : level(kelo::Log::Instance()->GetLogLevel()) { kelo::Log::Instance()->SetLogLevel(4); }
  ~QuietLog() { kelo::Log::Instance()->SetLogLevel(level); }
  int level;
};

// Each iteration compiles text never seen before, in this run or an earlier one, so the
// driver's own shader cache cannot answer it.
void BM_ProgramFromSource(benchmark::State& state) {
  if (!MakeProgramContext()) return state.SkipWithError("no GL context");
  QuietLog quiet;
  // Both parts are static because the library may call this function several times with growing
  // iteration counts. The random prefix separates runs of the program and n continues across
  // calls, giving salts such as 123_0, 123_1, with no repeat.
  static const std::string run = std::to_string(std::random_device{}()) + "_";
  static int64_t n = 0;
  for (auto _ : state) {
    auto p = std::make_unique<GLProgramNew>();
    p->SetVertexShader(kVertex);
    p->SetFragmentShader(Fragment(run + std::to_string(n++)));
    benchmark::DoNotOptimize(p->CreateProgram());
    // Destroying the program and deleting pending GL objects is kept out of the time, and done
    // each time so that they do not pile up.
    state.PauseTiming();
    p.reset();
    g_context.DeletePendingGLObjects();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ProgramFromSource)->Unit(benchmark::kMillisecond);

void BM_ProgramFromBinaryCache(benchmark::State& state) {
  if (!MakeProgramContext()) return state.SkipWithError("no GL context");
  QuietLog quiet;
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/kelo_bench_cache_XXXXXX";
  if (!mkdtemp(pattern)) return state.SkipWithError("no temporary directory");
  vkSetCacheDirectory(pattern);
  const std::string key = Algorithm::SHA1Digest("bench program");
  {
    // Uses the same key and the same source text as the timed loop. Its result is not checked, as
    // the new directory holds nothing to load yet.
    GLProgramNew warm;
    warm.SetVertexShader(kVertex);
    warm.SetFragmentShader(Fragment("cached"));
    warm.CreateBinaryProgram(key);  // writes the file
  }
  bool allFromBinary = true;
  for (auto _ : state) {
    auto p = std::make_unique<GLProgramNew>();
    p->SetVertexShader(kVertex);
    p->SetFragmentShader(Fragment("cached"));
    // One false result keeps the flag false to the end. The run is then reported as an error
    // instead of a time that mixes in compilation.
    allFromBinary &= p->CreateBinaryProgram(key);
    state.PauseTiming();
    p.reset();
    g_context.DeletePendingGLObjects();
    state.ResumeTiming();
  }
  if (!allFromBinary) state.SkipWithError("a program did not come from the cache");
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_ProgramFromBinaryCache)->Unit(benchmark::kMillisecond);

struct DrawSetup {
  GLuint vao = 0, vbo = 0, ebo = 0, tex = 0;
  // Needs a current context and the location of an active attribute; -1 would become a huge index
  // in the casts below.
  explicit DrawSetup(GLint location) {
    const float tri[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f};
    const uint16_t idx[] = {0, 1, 2};
    const uint8_t px[] = {255, 255, 255, 255};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    // The vertex array records the buffer bound to GL_ARRAY_BUFFER at this call, so vbo must be
    // bound first.
    glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter expects mipmaps, and with its single level the texture would be
    // incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  }
  ~DrawSetup() {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    glDeleteTextures(1, &tex);
  }
};

void SetValues(GLProgramNew& p) {
  for (int i = 0; i < 8; ++i) {
    float v[32] = {};
    // i * 4 is the x component of vec4 number i: for i = 3, v[12] becomes 0.03 and the other 31
    // floats stay zero.
    v[i * 4] = 0.01f * i;
    p.SetFloat4Array("u", v, 32, 0);
  }
  p.SetFloat4("offset", {0.f, 0.f, 0.f, 0.f});
}

void BM_ProgramNewWarmDraw(benchmark::State& state) {
  if (!MakeProgramContext()) return state.SkipWithError("no GL context");
  GLProgramNew p;
  p.SetVertexShader(kVertex);
  p.SetFragmentShader(Fragment("draw"));
  if (!p.CreateProgram()) return state.SkipWithError("no program");
  DrawSetup s(glGetAttribLocation(p.program, "P"));
  SetValues(p);
  p.SetTexture("tex", s.tex);
  p.SetVAO(s.vao);
  // One draw before counting keeps first-use work out of both the time and the allocation count.
  p.DrawElements(s.ebo, GL_UNSIGNED_SHORT, GL_TRIANGLES, 3, nullptr);
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(p.DrawElements(s.ebo, GL_UNSIGNED_SHORT, GL_TRIANGLES, 3, nullptr));
  // Waits for the queued draws after the loop has ended, so the wait itself is not timed.
  glFinish();
  state.counters["allocs_per_draw"] = benchmark::Counter(
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ProgramNewWarmDraw);

// The same program, blocks, texture and indexed draw, issued by hand.
void BM_ProgramRawGLDraw(benchmark::State& state) {
  if (!MakeProgramContext()) return state.SkipWithError("no GL context");
  GLProgramNew p;  // only to build and introspect the identical program
  p.SetVertexShader(kVertex);
  p.SetFragmentShader(Fragment("draw"));
  if (!p.CreateProgram()) return state.SkipWithError("no program");
  DrawSetup s(glGetAttribLocation(p.program, "P"));
  SetValues(p);
  p.SetTexture("tex", s.tex);
  p.SetVAO(s.vao);
  p.DrawElements(s.ebo, GL_UNSIGNED_SHORT, GL_TRIANGLES, 3, nullptr);  // fills the staging bytes
  // Points into the program's own vector, so nothing may resize it while the loop runs. Entry i
  // here belongs to staging block i.
  const GLProgramNew::UniformBufferInfo* blocks = p.uniformBuffers.data();
  const GLint texLocation = glGetUniformLocation(p.program, "tex");
  // Must stay bound throughout the loop: it supplies the vertex attributes, and the element buffer
  // binding below is stored in it.
  glBindVertexArray(s.vao);
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    glUseProgram(p.program);
    for (size_t i = 0; i < p.blockStaging.size(); ++i) {
      glBindBufferBase(GL_UNIFORM_BUFFER, blocks[i].bindingPoint, blocks[i].buffer);
      glBindBuffer(GL_UNIFORM_BUFFER, blocks[i].buffer);
      // Specifying the whole store anew lets the driver hand out fresh memory instead of waiting
      // for an earlier draw that still reads the old contents.
      glBufferData(GL_UNIFORM_BUFFER, blocks[i].size, p.blockStaging[i].data(), GL_STREAM_DRAW);
    }
    glActiveTexture(GL_TEXTURE0);
    // Sets unit 0, matching GL_TEXTURE0 above. The call acts on the program in use, so it has to
    // follow glUseProgram.
    glUniform1i(texLocation, 0);
    glBindTexture(GL_TEXTURE_2D, s.tex);
    // Clears an error left by the calls above, so that the check after the draw speaks for the
    // draw.
    glGetError();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ebo);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    benchmark::DoNotOptimize(glGetError());
    glUseProgram(0);
  }
  glFinish();
  state.counters["allocs_per_draw"] = benchmark::Counter(
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ProgramRawGLDraw);

}  // namespace
