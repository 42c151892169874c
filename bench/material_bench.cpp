// Material::updateProgram on a program with both material blocks, unchanged (only the bindings
// are handed over) and dirty (every parameter declared, both images packed and uploaded), against
// uploading the same two images and binding them by hand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <glm/mat4x4.hpp>

#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "core/kelo_context.h"
#include "modules/avt_components/scene/material.h"
#include "support/alloc_counter.h"

namespace {

// Shared by FragmentText, which declares p0 to p23, and by Fixture, which gives each of them a
// value, so the two loops always cover the same names.
constexpr int kFragmentParams = 24;

// A mesh material's share: a matrix and two vectors for the vertex stage, two dozen vectors for
// the fragment stage, five textures and the scene's light block.
std::string FragmentText() {
  std::string block = "uniform block_fs {\n";
  // Each parameter and each texture tap is added to the output colour. Without the taps the linker
  // could drop the samplers as inactive, and the program would no longer have five textures to
  // bind.
  std::string sum = "vec4 s = vec4(0.0);\n";
  for (int i = 0; i < kFragmentParams; ++i) {
    block += " vec4 p" + std::to_string(i) + ";\n";
    sum += "s += p" + std::to_string(i) + ";\n";
  }
  block += "};\nuniform lights { vec4 light; };\n";
  std::string samplers, taps;
  for (int i = 0; i < 5; ++i) {
    samplers += "uniform sampler2D tex_" + std::to_string(i) + ";\n";
    taps += "s += texture(tex_" + std::to_string(i) + ", vec2(0.5));\n";
  }
  return "#version 330\n" + block + samplers + "out vec4 color;\nvoid main(){\n" + sum + taps +
         "color = s * light;\n}\n";
}

const char kVertex[] =
    "#version 330\nin vec2 P;\nuniform block_vs { mat4 mat_model; vec4 uv_scale_offset; vec4 offset; };\n"
    "void main(){ gl_Position = mat_model * vec4(P + offset.xy * uv_scale_offset.x, 0.0, 1.0); }\n";

// The program, material and GL objects one benchmark works on. Construction stops at the first
// failed step and leaves ok false, so a benchmark has to test ok before it uses anything else
// here.
struct Fixture {
  std::unique_ptr<GLProgramNew> program = std::make_unique<GLProgramNew>();
  std::shared_ptr<Material> material = std::make_shared<Material>();
  GLuint textures[5] = {};
  GLuint lights = 0;
  bool gl = false, ok = false;

  Fixture() {
    if (!(gl = kelo::bench::EnsureGLContext())) return;
    kelo::bench::BindTinyTarget();
    program->SetVertexShader(kVertex);
    program->SetFragmentShader(FragmentText());
    if (!program->CreateProgram()) return;
    for (int i = 0; i < 5; ++i) {
      textures[i] = kelo::bench::FrameTexture(1, 1);
      material->m_textures["tex_" + std::to_string(i)] = textures[i];
    }
    // One vec4 of ones fills the whole lights block, so multiplying by it leaves the shader's sum
    // unchanged.
    const glm::vec4 light(1.f);
    glGenBuffers(1, &lights);
    glBindBuffer(GL_UNIFORM_BUFFER, lights);
    glBufferData(GL_UNIFORM_BUFFER, sizeof light, &light, GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    material->m_uniform_buffers["lights"] = lights;
    material->setParameter("mat_model", glm::mat4(1.f));
    material->m_vec4_params["uv_scale_offset"] = {1.f, 1.f, 0.f, 0.f};
    material->m_vec4_params["offset"] = {0.f, 0.f, 0.f, 0.f};
    // The scalar fills all four components, so p10 holds 0.1 in each.
    for (int i = 0; i < kFragmentParams; ++i) material->m_vec4_params["p" + std::to_string(i)] = glm::vec4(0.01f * i);
    material->updateProgram(*program);  // makes the buffers and declares every name once
    // The raw upload benchmark writes straight into these two buffers, so a zero name for either
    // one counts as a failed set-up.
    ok = material->m_block_vs_buffer != 0 && material->m_block_fs_buffer != 0;
  }
  ~Fixture() {
    // Reset by hand, because members are otherwise destroyed only after this body has run, which
    // would be too late for the DeletePendingGLObjects call below.
    material.reset();
    program.reset();
    if (!gl) return;
    // After a set-up that stopped early these names are still 0, which GL ignores on deletion.
    glDeleteTextures(5, textures);
    glDeleteBuffers(1, &lights);
    g_context.DeletePendingGLObjects();
  }

  // A linear search by block name, giving 0 when the program has no such block.
  GLuint Binding(const std::string& block) const {
    for (const GLProgramNew::UniformBufferInfo& slot : program->uniformBuffers)
      if (slot.name == block) return slot.bindingPoint;
    return 0;
  }
};

void Report(benchmark::State& state, long before) {
  // Runs after the timed loop, so the wait is not part of the measured time. The count is then
  // averaged: 3000 allocations over 1000 iterations report 3.
  glFinish();
  state.counters["allocs_per_call"] = benchmark::Counter(
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations()));
}

void BM_MaterialUpdateProgramUnchanged(benchmark::State& state) {
  Fixture f;
  if (!f.ok) return state.SkipWithError("no GL context or program");
  // Read after the fixture is built, so set-up allocations stay out of the count.
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) f.material->updateProgram(*f.program);
  Report(state, before);
}
BENCHMARK(BM_MaterialUpdateProgramUnchanged);

void BM_MaterialUpdateProgramDirty(benchmark::State& state) {
  Fixture f;
  if (!f.ok) return state.SkipWithError("no GL context or program");
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    // Set on every pass, so that each iteration measures a dirty call and not just the first.
    f.material->m_dirty = true;
    f.material->updateProgram(*f.program);
  }
  Report(state, before);
}
BENCHMARK(BM_MaterialUpdateProgramDirty);

// The GL work of a dirty call alone: both images uploaded whole and bound to their points.
void BM_MaterialRawBlockUpload(benchmark::State& state) {
  Fixture f;
  if (!f.ok) return state.SkipWithError("no GL context or program");
  // The image pointer borrows the material's own bytes. It stays valid because the fixture
  // outlives the loop and nothing updates the material meanwhile.
  struct Block {
    GLuint buffer;
    const std::vector<uint8_t>* image;
    GLuint binding;
  };
  // Binding points are looked up here, ahead of the loop, to keep the name search out of the
  // timing.
  const Block blocks[2] = {{f.material->m_block_vs_buffer, &f.material->m_block_vs_data, f.Binding("block_vs")},
                           {f.material->m_block_fs_buffer, &f.material->m_block_fs_data, f.Binding("block_fs")}};
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) {
    for (const Block& b : blocks) {
      glBindBuffer(GL_UNIFORM_BUFFER, b.buffer);
      // Storage already exists from the updateProgram call in the fixture's constructor;
      // glBufferSubData only overwrites it and cannot allocate.
      glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(b.image->size()), b.image->data());
      glBindBuffer(GL_UNIFORM_BUFFER, 0);
      // This also sets the general GL_UNIFORM_BUFFER binding, so the buffer is bound there again
      // after the unbind above.
      glBindBufferBase(GL_UNIFORM_BUFFER, b.binding, b.buffer);
    }
  }
  Report(state, before);
}
BENCHMARK(BM_MaterialRawBlockUpload);

}  // namespace
