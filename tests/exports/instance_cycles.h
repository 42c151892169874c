// An avatar host that makes, binds, draws and destroys an avatar instance over and over, through
// the exported API alone: after the first cycles have warmed every cache, the live GL objects and
// the resident memory stay where they were. Each context has its own test process, as a host
// keeps one profile.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <EGL/egl.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/api/kelo.h"
#include "support/egl_context.h"
#include "tests/exports/avatar_host.h"
#include "tests/support/promised_bounds.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC's sanitizer runtime has the allocator statistics but ships no header for them.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kelo::test::avatar_host {

template <typename F>
inline F Entry(const char* name) {
  return reinterpret_cast<F>(eglGetProcAddress(name));
}

// Live GL objects of each kind, found with glIs* over every name up to the next one GL would give
// (names are handed out upwards, so a fresh name bounds those in use).
struct LiveObjects {
  long buffers = 0, textures = 0, framebuffers = 0, renderbuffers = 0, vertex_arrays = 0, programs = 0, shaders = 0;
  long Total() const { return buffers + textures + framebuffers + renderbuffers + vertex_arrays + programs + shaders; }
};

inline LiveObjects CountLiveObjects() {
  using Gen = void (*)(GLsizei, GLuint*);
  using Is = GLboolean (*)(GLuint);
  struct Kind {
    const char* gen;
    const char* del;
    const char* is;
    long LiveObjects::*count;
  };
  static const Kind kKinds[] = {
      {"glGenBuffers", "glDeleteBuffers", "glIsBuffer", &LiveObjects::buffers},
      {"glGenTextures", "glDeleteTextures", "glIsTexture", &LiveObjects::textures},
      {"glGenFramebuffers", "glDeleteFramebuffers", "glIsFramebuffer", &LiveObjects::framebuffers},
      {"glGenRenderbuffers", "glDeleteRenderbuffers", "glIsRenderbuffer", &LiveObjects::renderbuffers},
      {"glGenVertexArrays", "glDeleteVertexArrays", "glIsVertexArray", &LiveObjects::vertex_arrays},
  };
  LiveObjects live;
  for (const Kind& kind : kKinds) {
    GLuint bound = 0;
    Entry<Gen>(kind.gen)(1, &bound);
    Entry<Gen>(kind.del)(1, &bound);
    const Is is = Entry<Is>(kind.is);
    for (GLuint name = 1; name < bound; ++name) live.*kind.count += is(name) ? 1 : 0;
  }
  // Programs and shaders share one name space; a new shader bounds both.
  const GLuint shader = Entry<GLuint (*)(GLenum)>("glCreateShader")(GL_VERTEX_SHADER);
  Entry<void (*)(GLuint)>("glDeleteShader")(shader);
  const Is is_program = Entry<Is>("glIsProgram"), is_shader = Entry<Is>("glIsShader");
  for (GLuint name = 1; name < shader; ++name) {
    live.programs += is_program(name) ? 1 : 0;
    live.shaders += is_shader(name) ? 1 : 0;
  }
  return live;
}

// The process's resident memory; under the address sanitizer, whose quarantine keeps freed memory
// resident, the bytes still allocated instead.
inline long MemoryInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4096;
#endif
}

class InstanceCycles : public ::testing::Test {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedItemBudget untimed_{kRoomyBudget};
  explicit InstanceCycles(GLVariant variant) : variant_(variant) {}
  void SetUp() override {
    ASSERT_TRUE(context_.Create(variant_)) << context_.error();
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
  }
  void TearDown() override {
    vkDestroyAllItems();
    vkDestroyLibData();
  }

  // Makes, binds, draws and destroys an instance 200 times.
  void Cycle();

  GLVariant variant_;
  EglContext context_;
};

// Each frame shows the box at its middle, so every cycle really drew the instance's mesh.
inline void InstanceCycles::Cycle() {
  const int controller = Create(FixturePackage("controller"));
  const int body = Create(BoxBody());
  ASSERT_GE(controller, 1);
  ASSERT_GE(body, 1);
  const int scene = vkCreateScene();
  ASSERT_GT(scene, 0);
  ASSERT_EQ(vkSetCurrentScene(scene), 1);
  FrontCamera(scene);

  constexpr int kWarm = 20, kCycles = 200;
  LiveObjects warm;
  long warm_memory = 0;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    const int instance = vkCreateInstance(scene);
    ASSERT_GT(instance, 0);
    ASSERT_EQ(vkBindItemsToInstance(instance, &body, 1), 1);
    const std::vector<uint8_t> out = Frame({controller}, cycle);
    const uint8_t* centre = PixelAt(out, kW / 2, kH / 2);
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(centre[k], kBoxColour[static_cast<size_t>(k)], 2) << k;
    ASSERT_EQ(vkDestroyInstance(instance), 1);
    if (cycle == kWarm) {
      warm = CountLiveObjects();
      warm_memory = MemoryInUse();
    }
  }
  // Both counts see the names the last destroyed instance queued for the next frame.
  const LiveObjects last = CountLiveObjects();
  EXPECT_EQ(last.buffers, warm.buffers);
  EXPECT_EQ(last.textures, warm.textures);
  EXPECT_EQ(last.framebuffers, warm.framebuffers);
  EXPECT_EQ(last.renderbuffers, warm.renderbuffers);
  EXPECT_EQ(last.vertex_arrays, warm.vertex_arrays);
  EXPECT_EQ(last.programs, warm.programs);
  EXPECT_EQ(last.shaders, warm.shaders);
  EXPECT_GT(warm.Total(), 0);
  // Two buffers an instance kept made 3.2 MB by the 190th cycle; the allocator's own slack is far less.
  EXPECT_LT(MemoryInUse() - warm_memory, 1L << 20);
}

}  // namespace kelo::test::avatar_host
