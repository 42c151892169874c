// An item script's per-frame animation calls (update and mix of a controller playing a clip on a
// 60-bone chain, the delta-matrix copy into a bone memory, the memory's float-texture upload)
// through the "Vantelisk" functions, against the same calls made from C++ in the same run, with
// the C++ allocations of a warm frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "binary_skeleton.h"
#include "core/api/kelo_animator_api.h"
#include "core/gl/gl_api.h"
#include "modules/module_initialisers.h"
#include "script/dukglue/public_util.h"

namespace {

constexpr int kBones = 60;
constexpr int kFrames = 30;
// Both the clip's rate and, as 1 / kFps, the time step of the measured loops, so each measured
// frame moves on by one clip frame.
constexpr float kFps = 30.0f;

std::string Chain() {
  std::string text = "{";
  for (int i = 0; i < kBones; ++i) {
    // Each later bone names the one before it as its parent: b5 hangs from b4, one unit along y.
    text += (i ? "," : "") + std::string("\"b") + std::to_string(i) + "\":{\"parentname\":\"" +
            (i ? "b" + std::to_string(i - 1) : std::string()) +
            "\",\"localpos\":[0,1,0],\"localrot\":[0,0,0,1],\"localscale\":[1,1,1]}";
  }
  return text + "}";
}

// A controller playing a looping clip that sways every bone, over a 60-bone chain.
struct Rig {
  Rig() {
    tree = CreateBone(Chain().c_str());
    char* text = nullptr;
    CreateBoneMap(tree, &text);
    // Copied into the string before DeleteBoneMap takes the text back; later calls use this copy.
    map = text;
    DeleteBoneMap(&text);
    controller = CreateAnimatorController();
    // The pair needs the controller and the tree, and CreateState below needs both the pair and
    // the layer "base", so the order of these calls matters.
    const unsigned int pair = CreateBoneAnimPair(controller, tree, map.c_str());
    CreateLayer(controller, "base", 1.0f, 0);
    AddLayerOrderAnimatorController(controller, "base");
    std::vector<float> t, r, s;
    // Frames are the outer loop and bones the inner one, giving 30 * 60 entries: 5400 floats each
    // for translation and scale, 7200 for rotation.
    for (int f = 0; f < kFrames; ++f)
      for (int b = 0; b < kBones; ++b) {
        t.insert(t.end(), {0.01f * float(f), 1.0f, 0.0f});
        // Half the turn, as a quaternion about z needs: at frame 29 it is 0.145, a turn of 0.29
        // rad.
        const float half = 0.005f * float(f);
        r.insert(r.end(), {0.0f, 0.0f, std::sin(half), std::cos(half)});
        s.insert(s.end(), {1.0f, 1.0f, 1.0f});
      }
    // The lengths are counts of floats, not of bones or frames. A result of 0 means the state was
    // refused, which Ready() turns into a skip.
    state = CreateState(controller, "base", "sway", kFrames, kFps, 1, 1, pair, map.c_str(), kBones, t.data(),
                        int(t.size()), r.data(), int(r.size()), s.data(), int(s.size()), 0, 0, 0, nullptr, 0);
  }
  // The reset is given no handle, so it cannot be limited to this rig. Keep one Rig alive at a
  // time.
  ~Rig() { ResetAnimatorSystem(); }
  unsigned int tree = 0, controller = 0, state = 0;
  std::string map;
};

// A GL context is current and the rig's clip plays; else the run is skipped with the reason.
bool Ready(benchmark::State& state, const Rig& rig) {
  // The context is tested first, so its absence is the reason reported even if the state was
  // refused too.
  const char* reason = !kelo::bench::EnsureGLContext() ? "no GL context"
                       : rig.state == 0                ? "the clip's state was refused"
                                                       : nullptr;
  if (reason) state.SkipWithError(reason);
  return reason == nullptr;
}

void BM_AnimatorFrameFromScript(benchmark::State& state) {
  Rig rig;
  if (!Ready(state, rig)) return;
  DukValue::jscontext heap;
  duk_context* ctx = heap.get();
  // The global object has to exist before the setup script calls functions on it.
  dukglue_peval<DukValue>(ctx, "var Vantelisk = {};");
  BindingAnimatorToJS(heap);
  // The handles are pasted in as numbers. The bone memory m is a global made once here, outside
  // the measured frames, and frame() reuses it.
  const std::string setup = "var c = " + std::to_string(rig.controller) + ", tree = " + std::to_string(rig.tree) +
                            "; var m = Vantelisk.CreateBoneAnimationMemory(Vantelisk.CreateBoneMap(tree));"
                            "function frame(t) {"
                            "  Vantelisk.UpdateAnimatorController(c, t); Vantelisk.MixLayerAnimatorController(c);"
                            "  Vantelisk.CopyBoneToMemoryDeltaMat12(tree, m.memory_uid);"
                            "  Vantelisk.BoneAnimationMemoryToTextrue(m); }";
  dukglue_peval<DukValue>(ctx, setup.c_str());
  double t = 0.0;
  kelo::bench::MeasuredFrames(state, [&] {
    // Pushes the function, then its one argument; duk_call replaces both with the result. The pop
    // removes that result, without which the stack would grow by one value per frame.
    duk_get_global_string(ctx, "frame");
    duk_push_number(ctx, t);
    duk_call(ctx, 1);
    duk_pop(ctx);
    t += 1.0 / kFps;
  });
  // Done while the rig still exists: locals are destroyed in reverse order, so ~Rig runs after the
  // heap is gone.
  heap.finish();
}
BENCHMARK(BM_AnimatorFrameFromScript)->Unit(benchmark::kMicrosecond);

void BM_AnimatorFrameFromNative(benchmark::State& state) {
  Rig rig;
  if (!Ready(state, rig)) return;
  std::vector<float>* rows = nullptr;
  const unsigned int memory = CreateBoneAnimationMemoryVectorFloat(rig.map.c_str(), &rows);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Three RGBA texels per row hold the 12 floats of one bone, with one row per bone. Storage is
  // allocated once here, so the frames only replace its contents.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, kBones, 0, GL_RGBA, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  double t = 0.0;
  kelo::bench::MeasuredFrames(state, [&] {
    UpdateAnimatorController(rig.controller, t);
    MixLayerAnimatorController(rig.controller);
    CopyBoneToMemoryDeltaMat12(rig.tree, memory);
    // The binding found on entry is put back after the upload, so each frame leaves the texture
    // state as it was.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Reads 3 * 60 * 4 = 720 floats, after the matrix copy has filled them for this frame.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, kBones, GL_RGBA, GL_FLOAT, rows->data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    t += 1.0 / kFps;
  });
  glDeleteTextures(1, &texture);
  DeleteBoneAnimationMemory(memory);
}
BENCHMARK(BM_AnimatorFrameFromNative)->Unit(benchmark::kMicrosecond);

}  // namespace
