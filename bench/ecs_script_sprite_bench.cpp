// Messages to real script objects (per delivered, skipped and method-less record) and sprite
// drawing at 10, 100 and 1000 sprites against one batched draw of the same quads.
#include <benchmark/benchmark.h>

#include "bench_gl.h"


#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/alloc_counter.h"
#include "core/ecs/ecs_managers.h"
#include "core/ecs/sprite_draw_target_gl.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "core/gl/gl_technique.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/ecs_jsbinding/duk_script_value_binding.h"
#include "script/dukglue/dukglue.h"

namespace {

using kelo::Entity;

// Builds n entities, each with its own object from a fresh evaluation of script, so no two share
// state. With active false the records exist but the broadcast passes them over. The counters give
// the cost of one record and the C++ allocations of one broadcast.
void Broadcast(benchmark::State& state, const char* script, bool active) {
  const int n = static_cast<int>(state.range(0));
  // Declared outside the inner block so that the managers, the message and the script objects,
  // which refer into this heap, are destroyed before heap.finish() runs.
  DukValue::jscontext heap;
  {
    kelo::EcsManagers m = kelo::CreateEcsManagers(std::make_shared<kelo::DukScriptValueBinding>());
    for (int i = 1; i <= n; ++i) {
      const Entity e(static_cast<uint32_t>(i));
      m.state->create(e);
      m.state->setActive(m.state->getInstance(e), kelo::ECS_STATE_GAME_OBJECT, active);
      DukValue object = dukglue_peval<DukValue>(heap, script);
      m.script->create(e, &object);
    }
    DukValue message = dukglue_peval<DukValue>(heap, "({ dt: 16 })");
    // One untimed broadcast, so that first-use work falls outside both the timing and the
    // allocation count that starts on the next line.
    m.script->broadcastMessage("Update", &message, false);
    const long before = kelo::bench::CppAllocations();
    for (auto _ : state) m.script->broadcastMessage("Update", &message, false);
    // Rate times n, inverted, is the time per record: a broadcast to 100 records that takes 5
    // microseconds reads as 50 ns.
    state.counters["per_record"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_broadcast"] = benchmark::Counter(
        static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations()));
  }
  heap.finish();
}

// The handler reads and writes a property, so a call does some real work: each delivered message
// adds 16 to n.
void BM_BroadcastDelivered(benchmark::State& state) {
  Broadcast(state, "({ n: 0, Update: function(m){ this.n += m.dt; } })", true);
}
// The object does have an Update method, so only the inactive state keeps the message from it.
void BM_BroadcastSkipped(benchmark::State& state) {
  Broadcast(state, "({ Update: function(m){} })", false);
}
// The entity is active but its object has no Update, so this is the cost of finding nothing to
// call.
void BM_BroadcastNoMethod(benchmark::State& state) { Broadcast(state, "({ Other: function(m){} })", true); }
BENCHMARK(BM_BroadcastDelivered)->Arg(8)->Arg(100);
BENCHMARK(BM_BroadcastSkipped)->Arg(8)->Arg(100);
BENCHMARK(BM_BroadcastNoMethod)->Arg(8)->Arg(100);


// A 1x1 target, so the rasteriser's share of each draw stays small, and one texture.
struct Target {
  // Needs a current GL context. Leaves the framebuffer bound and the viewport at 1x1, which the
  // draws that follow rely on.
  Target() {
    const uint8_t px[4] = {255, 0, 0, 128};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is uploaded and the default minifying filter reads mipmaps, so without this the
    // texture would be incomplete when sampled. The colour texture is only drawn into and needs no
    // filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glViewport(0, 0, 1, 1);
    picture = std::make_shared<GLTexture>("sprite", static_cast<int>(texture));  // owns texture
  }
  // Does not delete texture, since picture owns it. The context must still be current here.
  ~Target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &colour);
  }
  GLuint texture = 0, colour = 0, fbo = 0;
  std::shared_ptr<GLTexture> picture;
};

void BM_SpriteDrawAll(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  {
    // The block ends before ReleaseGLResources, so the target and its texture are gone by then.
    Target target;
    std::map<std::string, std::shared_ptr<GLTechniqueBase>> techniques;
    kelo::EcsManagers m = kelo::CreateEcsManagers();
    // The draw target asks for a technique by key; the map hands back the same one each time, so
    // the shader sources are set only for a new key. Both callbacks hold references to locals, so
    // the managers must go before target and techniques do.
    m.sprite->SetDrawTarget(std::make_shared<kelo::GLSpriteDrawTarget>(
        [&techniques](const std::string& key, const std::string& vs, const std::string& fs) {
          auto& entry = techniques[key];
          if (!entry) {
            entry = std::make_shared<GLTechniqueBase>();
            entry->SetVertexShader(vs);
            entry->SetFragmentShader(fs);
          }
          return entry;
        },
        [&target](Entity, uint16_t) { return target.picture; }));
    for (int i = 1; i <= n; ++i) {
      const Entity e(static_cast<uint32_t>(i));
      m.transform->create(e, kelo::TransformManager::Instance());
      m.state->create(e);
      m.state->setActive(m.state->getInstance(e), kelo::ECS_STATE_GAME_OBJECT, true);
      m.sprite->create(e);
      auto clip = std::make_shared<kelo::SpriteClip>();
      kelo::SpriteFrame frame;
      // The x offset cycles through 0 to 9: sprite 13 spans -17 to 23.
      frame.quad = {-20.0f + i % 10, -20.0f, 20.0f + i % 10, 20.0f};
      frame.texRect = {0, 0, 1, 1};
      // The four frames are identical, so the picture stays the same whichever frame the update
      // selects.
      clip->frames.assign(4, frame);
      clip->fps = 10;
      clip->duration = 400;
      m.sprite->setSprite(m.sprite->getInstance(e), clip);
    }
    m.sprite->update(16);
    m.sprite->DrawAll(0);  // warm: program, buffer and per-draw items exist now
    const long before = kelo::bench::CppAllocations();
    for (auto _ : state) {
      m.sprite->update(16);
      m.sprite->DrawAll(0);
    }
    // Outside the timed loop, so GL work still queued after the last iteration is not in the
    // timing but is complete before the teardown.
    glFinish();
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(kelo::bench::CppAllocations() - before) / static_cast<double>(state.iterations()));
    // Drops the managers, and with them the draw target whose callbacks refer to techniques and
    // target, before either of those is cleared.
    m = {};
    techniques.clear();
  }
  g_context.ReleaseGLResources();
}
BENCHMARK(BM_SpriteDrawAll)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same quads written into one buffer as triangles and drawn with one call of the same shader.
void BM_SpriteBatchedBaseline(benchmark::State& state) {
  if (!kelo::bench::EnsureGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  {
    Target target;
    GLTechniqueBase t;
    t.SetVertexShader("void main(){\ngl_Position=vec4(pos,0.01,1.0);\nst=vec2(uv.x,1.0-uv.y);}");
    // Multiplies colour by alpha, which the GL_ONE source factor below expects: the red texel with
    // alpha 128 comes out at about 0.5 red.
    t.SetFragmentShader("void main(){\n vec4 col = texture2D(tex,st); col.rgb = col.rgb*col.a;gl_FragColor=col;}");
    t.SetVarying("vec2 st");
    // Six vertices of x, y, u, v per quad: 1000 quads take 24000 floats, or 96000 bytes.
    std::vector<float> vertices(static_cast<size_t>(n) * 6 * 4);
    // Two triangles that share the diagonal from the lower left to the upper right corner.
    const float corners[6][4] = {{-0.1f, -0.1f, 0, 0}, {0.1f, -0.1f, 1, 0}, {0.1f, 0.1f, 1, 1},
                                 {-0.1f, -0.1f, 0, 0}, {0.1f, 0.1f, 1, 1},  {-0.1f, 0.1f, 0, 1}};
    // Rewrites and uploads all the vertices on every call, so the baseline pays for building the
    // batch as well as for drawing it.
    auto draw = [&] {
      // Only x (k == 0) is shifted, so quad 13 moves by 0.003. Vertex 1 of quad 2 starts at float
      // (2 * 6 + 1) * 4 = 52.
      for (int i = 0; i < n; ++i)
        for (int v = 0; v < 6; ++v)
          for (int k = 0; k < 4; ++k) vertices[(static_cast<size_t>(i) * 6 + v) * 4 + k] = corners[v][k] + (k == 0 ? 0.001f * (i % 10) : 0.0f);
      const uint32_t buffer = GLBuffer::UpdateManagedArrayBuffer(
          "SpriteBatchBench", 0, static_cast<uint32_t>(vertices.size() * sizeof(float)), vertices.data());
      // The stride of 16 bytes is one vertex of four floats; uv starts after the two position
      // floats, at byte 8.
      t.SetVertexPointer("pos", 2, GL_FLOAT, GL_FALSE, 16, nullptr);
      t.SetVertexPointer("uv", 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
      t.SetTexture2D("tex", target.texture);
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      return t.Draw(buffer, GL_TRIANGLES, n * 6);
    };
    // Draws once before the timing, to catch a failure and to leave the program and buffer already
    // made.
    if (!draw()) {
      state.SkipWithError("batched draw failed");
      return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(draw());
    glFinish();
    // The draw lambda enables blending and leaves it on, so it is turned off once after the loop.
    glDisable(GL_BLEND);
  }
  g_context.ReleaseGLResources();
}
BENCHMARK(BM_SpriteBatchedBaseline)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
