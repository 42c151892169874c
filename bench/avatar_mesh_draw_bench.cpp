// The opaque queue of 1, 10 and 50 avatar mesh objects of 8 draw calls each, drawn per frame by
// MeshComponentObject::Render, against the same draws issued in raw GL: the same programs,
// vertex arrays, index buffers, uniform buffers and textures, bound and drawn with no state
// cache, no variant look-up and no uniform update. Both clear the same small target first.
// "allocs_per_frame" counts our heap allocations in the measured frames (should be 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_program_new.h"
#include "modules/avt_components/scene/material.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/bundles/avatar_draw_fixture.h"
#include "utils/log.h"

namespace {

using kelo::test::AvatarDrawScene;

// Builds avatar scenes with a chosen number of objects and times their drawing in two ways.
// MeshScene makes the objects and runs warm-up frames in its constructor, so both benchmarks start
// from programs, buffers and textures that already exist. The first then times the scene's own
// Frame; the second turns the same objects into a flat list of RawDraw through CaptureDraws and
// loops over that. The list holds borrowed GL names, so the MeshScene has to outlive it.
constexpr int kDrawCalls = 8;
constexpr int kTargetSize = 16;

// Even calls are floor quads and odd ones thin boxes, placed by their index: call 3 is a box from
// y 0.3 to 0.35. They share base.png, yet each has its own material entry.
kelo::test::PackageEntries EightDrawCalls() {
  std::vector<kelo::test::PkgDrawCall> calls;
  nlohmann::json materials = nlohmann::json::object();
  for (int i = 0; i < kDrawCalls; ++i) {
    calls.push_back(i % 2 ? kelo::test::BoxMesh("dc" + std::to_string(i), {-0.2f, 0.1f * i, -0.2f},
                                                {0.2f, 0.1f * i + 0.05f, 0.2f})
                          : kelo::test::FloorQuad("dc" + std::to_string(i), 0.9f, 0.01f * i));
    // The key has to equal the draw call's name, because materials are looked up by primitive
    // name, as CaptureDraws does in m_materials.
    materials[calls.back().name] = {{"tex_base_color", "base.png"}};
  }
  const kelo::test::Package mesh = kelo::test::WritePackage(kelo::test::MakeSpec(calls));
  return {{"builtin_info.json", kelo::test::BuiltinName("body")},
          {"avatar.json", mesh.HeaderText()},
          {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())},
          {"materials.json", materials.dump()},
          {"base.png", kelo::test::SolidImage(8, 8, 0xff78a0c8)}};
}

// One draw as GL sees it.
struct RawDraw {
  GLuint program = 0, vao = 0, ebo = 0;
  GLenum index_type = GL_UNSIGNED_SHORT;
  GLsizei count = 0;
  // A byte offset into the index buffer, kept as an integer until the draw casts it to the pointer
  // glDrawElements takes.
  uintptr_t offset = 0;
  std::vector<std::pair<GLuint, GLuint>> blocks;    // binding point, buffer
  std::vector<std::pair<GLint, GLuint>> textures;   // unit, texture
};

struct MeshScene {
  explicit MeshScene(int objects) : scene(EightDrawCalls()) {
    // The log mask outlives this object, so the bit stays off through the timed frames until the
    // destructor sets it again.
    kelo::Log::m_log_modules &= ~uint64_t(LOG_MODULE_AVT);
    scene.Init();
    // Starts at 1 because the scene already has one object after Init: 10 objects take nine
    // AddObject calls.
    for (int i = 1; i < objects; ++i) scene.AddObject();
    for (int i = 0; i < 3; ++i) scene.Frame(target);
  }
  ~MeshScene() { kelo::Log::m_log_modules |= uint64_t(LOG_MODULE_AVT); }

  // The draws the last frame made, read from the objects' programs and materials.
  std::vector<RawDraw> CaptureDraws() {
    std::vector<RawDraw> draws;
    for (const auto& object : scene.instance->mesh_objects) {
      for (const kelo::MeshPrimitive& p : object->m_draw_mesh->primitives) {
        const auto& digests = object->m_shader_hash_cache.at(p.name);
        // The technique map is keyed by prefix plus digest, so the primitive's first cached digest
        // leads to its program. Both at() calls throw if the warm frames left no entry.
        const auto program = scene.globals->tech_map.at(Controller::kTechniquePrefix + digests.begin()->second);
        const Material& material = *object->m_materials.at(p.name);
        RawDraw d;
        d.program = program->program;
        d.vao = object->m_draw_mesh->vao;
        d.ebo = object->m_draw_mesh->static_ebo;
        d.index_type = p.is_ebo_32bit ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        d.count = static_cast<GLsizei>(p.index_count);
        d.offset = p.ebo_offset;
        GLint blocks = 0;
        glGetProgramiv(d.program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        // The binding point is read back from the program and the buffer is found by block name,
        // so the raw draw feeds the slots the program reads. A block without a buffer in the
        // material is left out.
        for (GLint b = 0; b < blocks; ++b) {
          char name[64];
          GLint binding = 0;
          glGetActiveUniformBlockName(d.program, static_cast<GLuint>(b), sizeof(name), nullptr, name);
          glGetActiveUniformBlockiv(d.program, static_cast<GLuint>(b), GL_UNIFORM_BLOCK_BINDING, &binding);
          const auto buffer = material.m_uniform_buffers.find(std::string_view(name));
          if (buffer != material.m_uniform_buffers.end())
            d.blocks.emplace_back(static_cast<GLuint>(binding), buffer->second);
        }
        for (const char* sampler : {"tex_base_color", "tex_shadowmap"}) {
          const GLint location = glGetUniformLocation(d.program, sampler);
          const auto texture = material.m_textures.find(std::string_view(sampler));
          // A location of -1 means the linked program has no such active sampler, so binding a
          // texture for it would add a call the draw does not need.
          if (location < 0 || texture == material.m_textures.end()) continue;
          GLint unit = 0;
          glGetUniformiv(d.program, location, &unit);
          d.textures.emplace_back(unit, texture->second);
        }
        draws.push_back(d);
      }
    }
    return draws;
  }

  AvatarDrawScene scene;
  kelo::test::DrawTarget target{kTargetSize};
};

void BM_AvatarMeshRender(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  MeshScene mesh(static_cast<int>(state.range(0)));
  const long before = kelo::bench::CppAllocations();
  for (auto _ : state) mesh.scene.Frame(mesh.target);
  // Waits for the queued GPU work after the timed loop, so the wait itself is not in the measured
  // time.
  glFinish();
  state.counters["draws_per_frame"] = static_cast<double>(state.range(0) * kDrawCalls);
  state.counters["allocs_per_frame"] =
      static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AvatarMeshRender)->Arg(1)->Arg(10)->Arg(50);

void BM_AvatarMeshRenderBaselineRawGL(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  MeshScene mesh(static_cast<int>(state.range(0)));
  const std::vector<RawDraw> draws = mesh.CaptureDraws();
  for (auto _ : state) {
    mesh.target.BindAndClear();
    for (const RawDraw& d : draws) {
      glUseProgram(d.program);
      for (const auto& [binding, buffer] : d.blocks) glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
      for (const auto& [unit, texture] : d.textures) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, texture);
      }
      glBindVertexArray(d.vao);
      // The element buffer binding belongs to the vertex array, so it has to follow
      // glBindVertexArray; the other way round it would change the previously bound array.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ebo);
      glDrawElements(GL_TRIANGLES, d.count, d.index_type, reinterpret_cast<const void*>(d.offset));
    }
    glBindVertexArray(0);
  }
  glFinish();
  state.counters["draws_per_frame"] = static_cast<double>(draws.size());
}
BENCHMARK(BM_AvatarMeshRenderBaselineRawGL)->Arg(1)->Arg(10)->Arg(50);

}  // namespace
