// The gate's rule for writes into the contents of GL objects, under a policy that refuses as the
// script natives' does: while refused, a write reaches an object only when the names it was made
// with were made while refused (what a refused native makes stays whole), and never one made
// before (a texture, buffer, renderbuffer, framebuffer or program the library shares); a read into
// the caller's memory passes. Each row is one entry point, its object found as the gate finds it
// (bound at a target, named, the current program, the pixel-pack buffer). After a load, no vendor
// entry point is left to call around the gate.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "support/gl_test.h"

namespace kelo::test {
namespace {

using gl_gate::GLCallKind;
using gl_gate::GLObject;
using gl_gate::GLObjectKind;

// Switches RefusingPolicy on. The tests set it just around the calls they examine and lower it
// before reading results back.
bool g_refusing = false;

// Returns whether a call may reach GL. While refusing, state changes and the making of names still
// pass and draws do not. A write passes if its object's name was made since KeepMadeNames, or if
// it touches no object at all.
bool RefusingPolicy(GLCallKind kind, const gl_gate::Written& written) {
  if (!g_refusing) return true;
  switch (kind) {
    case GLCallKind::kState:
    case GLCallKind::kMake: return true;
    case GLCallKind::kDraw: return false;
    case GLCallKind::kWrite: {
      const GLObject object = written.Object();
      // kNone is what a write without a GL object reports, such as glReadPixels into the caller's
      // memory.
      return object.kind == GLObjectKind::kNone || gl_gate::MadeWhileKept(object);
    }
  }
  // Reached only for a kind the switch does not name, which is then refused.
  return false;
}

constexpr uint8_t kBefore[4] = {10, 20, 30, 40};
// Differs from kBefore in every channel and holds no 0 or 255, so neither an untouched object nor
// a blank one can pass for a written one.
constexpr uint8_t kAfter[4] = {200, 150, 100, 50};

// Leaves the new texture bound. Its glTexImage2D is itself a write, so under refusal it goes
// through only because the name was made while names were being kept.
GLuint Texture2D() {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kBefore);
  return t;
}

std::vector<uint8_t> TexelOf(GLenum target, GLuint t) {
  std::vector<uint8_t> px(4, 0);
  // A cube face names an image, not a binding point, so the cube map is bound as a whole and the
  // face is given only to glGetTexImage.
  glBindTexture(target == GL_TEXTURE_CUBE_MAP_POSITIVE_X ? GL_TEXTURE_CUBE_MAP : target, t);
  glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

GLuint Buffer(GLenum target) {
  GLuint b = 0;
  glGenBuffers(1, &b);
  glBindBuffer(target, b);
  // Gives the buffer its 4 bytes of storage, so the later partial writes, copies and maps of 4
  // bytes stay within range.
  glBufferData(target, 4, kBefore, GL_STATIC_DRAW);
  glBindBuffer(target, 0);  // a pixel-pack buffer left bound would take every later read
  return b;
}

// Reads through the copy-read target, so the bindings at the array, element and copy-write targets
// stay as the row left them.
std::vector<uint8_t> BytesOf(GLuint b) {
  std::vector<uint8_t> bytes(4, 0);
  glBindBuffer(GL_COPY_READ_BUFFER, b);
  glGetBufferSubData(GL_COPY_READ_BUFFER, 0, 4, bytes.data());
  return bytes;
}

const std::vector<uint8_t> kWrittenBytes(std::begin(kAfter), std::end(kAfter));

// One entry point: make its object (with what it holds before), write, and whether it was written.
struct Row {
  const char* name;
  // Runs before the refusal in one pass and during it in the other, so it may use only calls that
  // the policy lets through for names of its own.
  std::function<GLuint()> make;
  std::function<void(GLuint)> write;
  // Runs once the refusal is over and tells whether the write arrived. It answers by a value that
  // the object could not have from make alone.
  std::function<bool(GLuint)> written;
};

std::vector<Row> Rows() {
  return {
      {"glTexSubImage2D", Texture2D,
       [](GLuint t) {
         glBindTexture(GL_TEXTURE_2D, t);
         glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, kAfter);
       },
       [](GLuint t) { return TexelOf(GL_TEXTURE_2D, t) == kWrittenBytes; }},
      {"glTexImage2D on a cube face",
       [] {
         GLuint t = 0;
         glGenTextures(1, &t);
         glBindTexture(GL_TEXTURE_CUBE_MAP, t);
         glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kBefore);
         return t;
       },
       [](GLuint t) {
         glBindTexture(GL_TEXTURE_CUBE_MAP, t);
         // The target names a face, but the object written is the cube map bound at
         // GL_TEXTURE_CUBE_MAP.
         glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kAfter);
       },
       [](GLuint t) { return TexelOf(GL_TEXTURE_CUBE_MAP_POSITIVE_X, t) == kWrittenBytes; }},
      {"glTexParameteri", Texture2D,
       [](GLuint t) {
         glBindTexture(GL_TEXTURE_2D, t);
         // A new texture has GL_NEAREST_MIPMAP_LINEAR as its minifying filter, so reading
         // GL_NEAREST back shows that the call got through.
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
       },
       [](GLuint t) {
         GLint filter = 0;
         glBindTexture(GL_TEXTURE_2D, t);
         glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
         return filter == GL_NEAREST;
       }},
      {"glGenerateMipmap", Texture2D,
       [](GLuint t) {
         glBindTexture(GL_TEXTURE_2D, t);
         // This is the value the check reads back. GL's default maximum level is 1000, so 0 tells
         // that a write reached the texture.
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
         glGenerateMipmap(GL_TEXTURE_2D);
       },
       [](GLuint t) {
         GLint level = -1;
         glBindTexture(GL_TEXTURE_2D, t);
         glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &level);
         return level == 0;
       }},
      {"glCopyTexSubImage2D", Texture2D,
       [](GLuint t) {
         // Byte values over 255 convert back to the same bytes in an 8-bit channel: 200 / 255 is
         // stored as 200. The clear thus leaves exactly kAfter in the frame.
         glClearColor(kAfter[0] / 255.f, kAfter[1] / 255.f, kAfter[2] / 255.f, kAfter[3] / 255.f);
         const bool refusing = g_refusing;
         g_refusing = false;  // the frame it copies from is the caller's
         glClear(GL_COLOR_BUFFER_BIT);
         // Back in force before the copy, which is the call under test.
         g_refusing = refusing;
         glBindTexture(GL_TEXTURE_2D, t);
         glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1);
       },
       [](GLuint t) { return TexelOf(GL_TEXTURE_2D, t) == kWrittenBytes; }},
      {"glBufferSubData", [] { return Buffer(GL_ARRAY_BUFFER); },
       [](GLuint b) {
         glBindBuffer(GL_ARRAY_BUFFER, b);
         glBufferSubData(GL_ARRAY_BUFFER, 0, 4, kAfter);
       },
       [](GLuint b) { return BytesOf(b) == kWrittenBytes; }},
      {"glBufferData", [] { return Buffer(GL_ELEMENT_ARRAY_BUFFER); },
       [](GLuint b) {
         glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b);
         glBufferData(GL_ELEMENT_ARRAY_BUFFER, 4, kAfter, GL_STATIC_DRAW);
       },
       [](GLuint b) { return BytesOf(b) == kWrittenBytes; }},
      {"glCopyBufferSubData into the write target", [] { return Buffer(GL_COPY_WRITE_BUFFER); },
       [](GLuint b) {
         GLuint from = 0;
         // This name is made inside write, so it always counts as made while refused and the fill
         // below passes. Only the copy into b depends on when b was made.
         glGenBuffers(1, &from);
         glBindBuffer(GL_COPY_READ_BUFFER, from);
         glBufferData(GL_COPY_READ_BUFFER, 4, kAfter, GL_STATIC_DRAW);
         glBindBuffer(GL_COPY_WRITE_BUFFER, b);
         glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, 4);
         glDeleteBuffers(1, &from);
       },
       [](GLuint b) { return BytesOf(b) == kWrittenBytes; }},
      {"glMapBufferRange", [] { return Buffer(GL_ARRAY_BUFFER); },
       [](GLuint b) {
         glBindBuffer(GL_ARRAY_BUFFER, b);
         // A null result skips both the copy and the unmap. Unmapping a buffer that is not mapped
         // is a GL error, and the test expects none.
         if (void* at = glMapBufferRange(GL_ARRAY_BUFFER, 0, 4, GL_MAP_WRITE_BIT)) {
           std::copy(std::begin(kAfter), std::end(kAfter), static_cast<uint8_t*>(at));
           glUnmapBuffer(GL_ARRAY_BUFFER);
         }
       },
       [](GLuint b) { return BytesOf(b) == kWrittenBytes; }},
      {"glReadPixels into a pixel-pack buffer", [] { return Buffer(GL_PIXEL_PACK_BUFFER); },
       [](GLuint b) {
         glClearColor(kAfter[0] / 255.f, kAfter[1] / 255.f, kAfter[2] / 255.f, kAfter[3] / 255.f);
         const bool refusing = g_refusing;
         // The clear only prepares the frame, but it is a draw and would be refused, so the
         // refusal is lifted for this one call.
         g_refusing = false;
         glClear(GL_COLOR_BUFFER_BIT);
         g_refusing = refusing;
         glBindBuffer(GL_PIXEL_PACK_BUFFER, b);
         // With a pixel-pack buffer bound the last argument is an offset, so nullptr means the
         // first byte of b.
         glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
         // Left bound, b would receive the result of later reads, such as the glGetTexImage in
         // TexelOf.
         glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
       },
       [](GLuint b) { return BytesOf(b) == kWrittenBytes; }},
      {"glRenderbufferStorage",
       [] {
         GLuint r = 0;
         glGenRenderbuffers(1, &r);
         glBindRenderbuffer(GL_RENDERBUFFER, r);
         glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
         return r;
       },
       [](GLuint r) {
         glBindRenderbuffer(GL_RENDERBUFFER, r);
         // Changes the size from 1x1 to 2x2, so the width alone tells whether the new storage was
         // accepted.
         glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 2, 2);
       },
       [](GLuint r) {
         GLint width = 0;
         glBindRenderbuffer(GL_RENDERBUFFER, r);
         glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
         return width == 2;
       }},
      {"glFramebufferTexture2D",
       [] {
         GLuint f = 0;
         glGenFramebuffers(1, &f);
         // Only a name so far: GL creates the framebuffer object when it is first bound, which
         // happens in write.
         return f;
       },
       [](GLuint f) {
         // Only the draw binding is moved, and it is put back at the end, so the frame that the
         // rows clear and read stays the test's own.
         GLint was = 0;
         glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &was);
         // Also made while refused, whichever pass is running, so filling the texture passes and
         // only the attachment to f is in question.
         const GLuint t = Texture2D();
         glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f);
         glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
         glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(was));
       },
       [](GLuint f) {
         // An attachment point with nothing on it reports GL_NONE, so GL_TEXTURE appears only if
         // the write arrived.
         GLint was = 0, type = GL_NONE;
         glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &was);
         glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f);
         glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
         glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(was));
         return type == GL_TEXTURE;
       }},
      {"glUniform1f on the current program",
       [] {
         // The uniform feeds gl_Position so that the linker keeps it. An unused one would have
         // location -1, and glUniform1f would silently do nothing with it.
         const char* vs = "#version 330\nuniform float u;\nvoid main(){ gl_Position = vec4(u); }";
         const char* fs = "#version 330\nout vec4 c;\nvoid main(){ c = vec4(1.0); }";
         // Made through the loader's entry points, as the library makes its programs (the test
         // support's LinkedProgram calls the system's GL, which the gate never sees).
         const GLuint p = glCreateProgram();
         for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
           const GLuint s = glCreateShader(type);
           glShaderSource(s, 1, &text, nullptr);
           glCompileShader(s);
           glAttachShader(p, s);
           // An attached shader is only marked for deletion; GL frees it when the program lets go
           // of it.
           glDeleteShader(s);
         }
         glLinkProgram(p);
         return p;
       },
       [](GLuint p) {
         glUseProgram(p);
         // The call names no program and writes into the current one, which is why p is made
         // current just before.
         glUniform1f(glGetUniformLocation(p, "u"), 0.5f);
         glUseProgram(0);
       },
       [](GLuint p) {
         GLfloat u = 0.f;
         glGetUniformfv(p, glGetUniformLocation(p, "u"), &u);
         // Linking sets uniforms to 0, and 0.5 has an exact float value, so a plain comparison is
         // enough.
         return u == 0.5f;
       }},
  };
}

class GateWrites : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_NE(gladLoadGL(), 0);
    gl_gate::SetPolicy(&RefusingPolicy);
  }
  void TearDown() override {
    // Flag and policy are global. Left in place they would go on refusing calls in the base
    // teardown and in the tests that follow.
    g_refusing = false;
    gl_gate::SetPolicy(nullptr);
    GLTest::TearDown();
  }
};

TEST_F(GateWrites, ARefusedCallerWritesOnlyIntoWhatItMadeWhileRefused) {
  // Supplies the pixels that the copy and read-back rows take, so it stays bound through the whole
  // loop.
  TestFramebuffer fb(4, 4);
  fb.Bind();
  for (const Row& row : Rows()) {
    // Each row runs twice with the same write. An object made before must keep its old contents
    // and one made while refused must take the new ones, so the expected result is the loop
    // variable itself.
    for (const bool madeWhileRefused : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (madeWhileRefused ? ", made while refused" : ", made before"));
      GLuint object = 0;
      if (!madeWhileRefused) object = row.make();
      // Starts after an object of the "made before" pass exists, so that object's name is not
      // among those kept.
      gl_gate::KeepMadeNames();
      g_refusing = true;
      if (madeWhileRefused) object = row.make();
      row.write(object);
      g_refusing = false;
      gl_gate::EndKeepingMadeNames();
      EXPECT_EQ(row.written(object), madeWhileRefused);
      // Holds for refused calls too: a refusal must not leave a GL error for the caller to find.
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
  }
}

TEST_F(GateWrites, AReadIntoTheCallersMemoryPassesAndNamesAreForgottenWhenKeepingEnds) {
  TestFramebuffer fb(4, 4);
  fb.Bind();
  glClearColor(1.f, 0.f, 0.f, 1.f);
  // Done before the refusal starts, because a clear is a draw and would be dropped.
  glClear(GL_COLOR_BUFFER_BIT);
  gl_gate::KeepMadeNames();
  g_refusing = true;
  uint8_t px[4] = {};
  // No pixel-pack buffer is bound, so the bytes go to px and the write has no GL object. It
  // passes, and red arrives as 255.
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  const GLuint t = Texture2D();
  g_refusing = false;
  EXPECT_EQ(px[0], 255);
  EXPECT_TRUE(gl_gate::MadeWhileKept({GLObjectKind::kTexture, t}));
  // The kind is part of what is remembered. GL numbers textures and buffers separately, so the
  // same number as a buffer is a different object.
  EXPECT_FALSE(gl_gate::MadeWhileKept({GLObjectKind::kBuffer, t}));
  gl_gate::EndKeepingMadeNames();
  EXPECT_FALSE(gl_gate::MadeWhileKept({GLObjectKind::kTexture, t}));
}

// A draw is checked where it lands: the policy hears of the framebuffer whose pixels it writes, the
// bound one for glClear and its kin, the named one for a named clear, blit or invalidation, and a
// refused draw leaves that framebuffer's pixels as they were.
std::vector<uint32_t> g_drawn_into;
// The value 0 stands for "refuse none" here, since it matches only the default framebuffer and no
// row draws into that.
uint32_t g_refused_framebuffer = 0;

// Lets everything but draws pass unrecorded. A draw is recorded before the decision, so refused
// ones show up in the list as well.
bool DrawsIntoPolicy(GLCallKind kind, const gl_gate::Written& written) {
  if (kind != GLCallKind::kDraw) return true;
  const GLObject object = written.Object();
  EXPECT_EQ(object.kind, GLObjectKind::kFramebuffer);
  g_drawn_into.push_back(object.name);
  return object.name != g_refused_framebuffer;
}

TEST_F(GateWrites, ADrawIsCheckedOnTheFramebufferItWrites) {
  // The loader leaves a command's pointer null when the context lacks it, and calling through it
  // would crash.
  if (!glad_glClearNamedFramebufferfv || !glad_glBlitNamedFramebuffer || !glad_glInvalidateNamedFramebufferData)
    GTEST_SKIP() << "no named framebuffer commands on this context";
  gl_gate::SetPolicy(&DrawsIntoPolicy);
  TestFramebuffer bound(4, 4), other(4, 4);
  const GLuint b = bound.fbo(), o = other.fbo();
  constexpr GLfloat kColour[4] = {kAfter[0] / 255.f, kAfter[1] / 255.f, kAfter[2] / 255.f, kAfter[3] / 255.f};
  constexpr GLenum kColourAttachment = GL_COLOR_ATTACHMENT0;
  const struct {
    const char* name;
    std::function<void()> draw;
    bool into_other;  // it writes the other framebuffer, not the bound one
    bool paints;      // it leaves kAfter in the framebuffer it writes
  } rows[] = {
      {"glClear", [] { glClear(GL_COLOR_BUFFER_BIT); }, false, true},
      {"glClearBufferfv", [&] { glClearBufferfv(GL_COLOR, 0, kColour); }, false, true},
      {"glClearNamedFramebufferfv", [&] { glClearNamedFramebufferfv(o, GL_COLOR, 0, kColour); }, true, true},
      {"glBlitNamedFramebuffer from the bound one",
       [&] {
         // A draw of its own, recorded with b as its target. It passes even when o is refused, so
         // the source is always painted and only the blit is in question.
         glClearNamedFramebufferfv(b, GL_COLOR, 0, kColour);
         glBlitNamedFramebuffer(b, o, 0, 0, 4, 4, 0, 0, 4, 4, GL_COLOR_BUFFER_BIT, GL_NEAREST);
       },
       true, true},
      {"glInvalidateNamedFramebufferData", [&] { glInvalidateNamedFramebufferData(o, 1, &kColourAttachment); }, true,
       false},
      {"glInvalidateFramebuffer", [&] { glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 1, &kColourAttachment); }, false,
       false},
  };
  for (const auto& row : rows) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (refused ? ", its framebuffer refused" : ""));
      const GLuint lands = row.into_other ? o : b;
      // Both framebuffers go back to kBefore for every run. No framebuffer is refused at this
      // point, so the clears get through.
      for (const GLuint f : {b, o}) {
        glBindFramebuffer(GL_FRAMEBUFFER, f);
        glClearColor(kBefore[0] / 255.f, kBefore[1] / 255.f, kBefore[2] / 255.f, kBefore[3] / 255.f);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      bound.Bind();
      // The plain glClear row paints with the current clear colour, so it is changed from kBefore
      // to kAfter before the draw.
      glClearColor(kColour[0], kColour[1], kColour[2], kColour[3]);
      // Drops the records of the preparing clears, so what remains comes from the row's draw.
      g_drawn_into.clear();
      g_refused_framebuffer = refused ? lands : 0;
      row.draw();
      g_refused_framebuffer = 0;
      ASSERT_FALSE(g_drawn_into.empty());
      // The last entry is the one that counts: the blit row draws twice, first into b and then
      // into o.
      EXPECT_EQ(g_drawn_into.back(), lands);
      // An invalidation leaves the pixels undefined, so for those rows only the recorded
      // framebuffer is checked.
      if (row.paints) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, lands);
        const std::vector<uint8_t> px = ReadPixels(1, 1, 1, 1);
        EXPECT_EQ(px == kWrittenBytes, !refused);
      }
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(GateWrites, NoVendorEntryPointIsLeftAfterALoad) {
  std::string left;
// Each command listed in the included file expands to one check that its loaded pointer is null.
// The # operator turns the command into text, so a failure prints the names of those still set.
#define KELO_GL_VENDOR(command) \
  if (glad_##command != nullptr) left += " " #command;
#include "core/gl/gl_vendor_commands.inc"
#undef KELO_GL_VENDOR
  EXPECT_EQ(left, "");
}

}  // namespace
}  // namespace kelo::test
