// VKRenderer over the real library on a headless EGL context: pixel buffers and 4:2:0 planes
// through the item path, the host's own face pose through VKAvatarInfo, the GL contexts around
// set-up and teardown, package files, the display programs and the frame-time probe.
#include "tests/platform/objc_test_support.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/egl_context.h"
#include "support/zip_writer.h"

namespace kelo::test {
namespace {

std::vector<unsigned char> Package(const std::string& script) {
  ZipWriter zip;
  zip.Add("script.js", script);
  return zip.Finish();
}

int CreateItem(const std::string& script) {
  const std::vector<unsigned char> bytes = Package(script);
  return [VKRenderer createItemFromPackage:bytes.data() size:int(bytes.size())];
}

// Inverts the whole frame.
constexpr const char kInvertScript[] =
    "({ opts: {}, RenderNonFace: function(frame) {\n"
    "  Vantelisk.RenderScreenQuad('vec4 shader_main(){ vec4 c = texture2D(tex_in, st); return vec4(1.0 - c.rgb, 1.0); }',"
    " {tex_in: Vantelisk.m_texid_raw_input}, this.opts); } })";

class VKRendererGL : public ::testing::Test, protected ObjCPoolTest {
 protected:
  void SetUp() override {
    OpenPool();
    ASSERT_TRUE(host_.Create(GLVariant::Compat33)) << host_.error();
    renderer_ = [VKRenderer shareRenderer];
    ASSERT_EQ([renderer_ setupWithData:nullptr dataSize:0 ardata:nullptr], 1);
  }
  void TearDown() override { ClosePool(); }

  EglContext host_;
  VKRenderer* renderer_ = nil;
};

TEST_F(VKRendererGL, ASecondContextIsRefusedAndTheFirstKept) {
  NSOpenGLContext* first = [NSOpenGLContext currentContext];
  NSOpenGLPixelFormat* format = [[[NSOpenGLPixelFormat alloc] initWithAttributes:nullptr] autorelease];
  NSOpenGLContext* second = [[[NSOpenGLContext alloc] initWithFormat:format shareContext:first] autorelease];
  ASSERT_TRUE(second != nil);
  NSLogCapture log;
  renderer_.mContext = first;
  EXPECT_FALSE(log.Has("setShareContext failed"));
  renderer_.mContext = second;
  EXPECT_TRUE(log.Has("VKRenderer setShareContext failed,because it has be setted"));
  EXPECT_EQ([renderer_.mContext eglContext], host_.context());
  EXPECT_EQ(eglGetCurrentContext(), host_.context());
}

TEST_F(VKRendererGL, PaddedBgraBufferRendersAtItsWidthWithPaddingUntouched) {
  const int item = CreateItem(kInvertScript);
  ASSERT_GT(item, 0);
  const size_t w = 37, h = 5;
  CVPixelBufferRef buffer = PatternBgraBuffer(w, h, 0xAB);
  const size_t stride = CVPixelBufferGetBytesPerRow(buffer);
  ASSERT_GT(stride, w * 4);
  const std::vector<uint8_t> before = BufferBytes(buffer);
  int items[1] = {item};
  ASSERT_EQ([renderer_ renderPixelBuffer:buffer withFrameId:1 items:items itemCount:1], buffer);
  const std::vector<uint8_t> after = BufferBytes(buffer);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < stride; ++x) {
      const size_t i = y * stride + x;
      if (x >= w * 4) {
        ASSERT_EQ(after[i], 0xAB) << "padding at " << y << "," << x;
      } else if (x % 4 == 3) {
        ASSERT_EQ(after[i], 255) << y << "," << x;
      } else {
        ASSERT_NEAR(after[i], 255 - before[i], 1) << y << "," << x;
      }
    }
  CVPixelBufferRelease(buffer);
}

TEST_F(VKRendererGL, TwoPlaneBufferRoundTripsThroughNV12Planes) {
  const size_t w = 40, h = 24;
  CVPixelBufferRef buffer = nullptr;
  ASSERT_EQ(CVPixelBufferCreate(nullptr, w, h, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &buffer),
            kCVReturnSuccess);
  CVPixelBufferLockBaseAddress(buffer, 0);
  auto* y = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(buffer, 0));
  auto* uv = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(buffer, 1));
  const size_t ys = CVPixelBufferGetBytesPerRowOfPlane(buffer, 0), cs = CVPixelBufferGetBytesPerRowOfPlane(buffer, 1);
  ASSERT_GT(ys, w);  // padded rows in both planes
  ASSERT_GT(cs, w);
  for (size_t r = 0; r < h; ++r)
    for (size_t c = 0; c < w; ++c) y[r * ys + c] = uint8_t(60 + r * 4 + c);
  for (size_t r = 0; r < h / 2; ++r)
    for (size_t c = 0; c < w / 2; ++c) {
      uv[r * cs + 2 * c] = uint8_t(110 + c);
      uv[r * cs + 2 * c + 1] = uint8_t(140 - r);
    }
  const std::vector<uint8_t> y0(y, y + ys * h), uv0(uv, uv + cs * h / 2);
  CVPixelBufferUnlockBaseAddress(buffer, 0);

  const uint32_t masks[1] = {0};
  ASSERT_EQ([renderer_ renderPixelBuffer:buffer withFrameId:1 items:nullptr itemCount:0 flipx:NO masks:masks], buffer);
  CVPixelBufferLockBaseAddress(buffer, 0);
  for (size_t r = 0; r < h; ++r)
    for (size_t c = 0; c < w; ++c) ASSERT_NEAR(y[r * ys + c], y0[r * ys + c], 2) << "luma " << r << "," << c;
  for (size_t r = 0; r < h / 2; ++r)
    for (size_t c = 0; c < w; ++c) ASSERT_NEAR(uv[r * cs + c], uv0[r * cs + c], 2) << "chroma " << r << "," << c;
  CVPixelBufferUnlockBaseAddress(buffer, 0);
  CVPixelBufferRelease(buffer);
}

TEST_F(VKRendererGL, PlanarFramesRoundTrip) {
  struct Case {
    int w, h, pad;
  };
  for (const Case& c : {Case{6, 5, 3}, Case{640, 480, 0}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const int cw = (c.w + 1) / 2, ch = (c.h + 1) / 2, ys = c.w + c.pad, cs = cw + c.pad;
    std::vector<uint8_t> y(size_t(ys * c.h), 0xEE), u(size_t(cs * ch), 0xEE), v(size_t(cs * ch), 0xEE);
    for (int r = 0; r < c.h; ++r)
      for (int x = 0; x < c.w; ++x) y[size_t(r * ys + x)] = uint8_t(40 + (r * 7 + x * 3) % 160);
    for (int r = 0; r < ch; ++r)
      for (int x = 0; x < cw; ++x) {
        u[size_t(r * cs + x)] = uint8_t(100 + (x + r) % 40);
        v[size_t(r * cs + x)] = uint8_t(150 - (x * 2 + r) % 40);
      }
    const std::vector<uint8_t> y0 = y, u0 = u, v0 = v;
    [renderer_ renderFrame:y.data() u:u.data() v:v.data() ystride:ys ustride:cs vstride:cs width:c.w height:c.h
                   frameId:1 items:nullptr itemCount:0];
    for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], y0[i], 2) << "luma " << i;
    for (size_t i = 0; i < u.size(); ++i) {
      ASSERT_NEAR(u[i], u0[i], 2) << "u " << i;
      ASSERT_NEAR(v[i], v0[i], 2) << "v " << i;
    }
  }
}

TEST_F(VKRendererGL, AvatarInfoDrivesTheFaceObjectOfRender) {
  const int item = CreateItem(
      "({ seen: '', Render: function(f) { this.seen = JSON.stringify({t: f.translation, r: f.rotation,"
      " n: f.expression.length, e0: f.expression[0], e45: f.expression[45], id: f.identity.length,"
      " lm: f.landmarks.length, p: f.pupil_pos, rig: f.mat_rigid, w: f.w, h: f.h, fid: f.face_identifier}); },"
      " GetParam: function(n) { return this.seen; } })");
  ASSERT_GT(item, 0);
  VKAvatarInfo* avatar = [[[VKAvatarInfo alloc] init] autorelease];
  const float t[3] = {1, 2, 3};
  std::copy(t, t + 3, avatar->translation);
  avatar->expression[0] = 0.25f;
  avatar->expression[45] = 0.75f;
  avatar->expression[50] = 9.f;  // past the 46 the frame reads
  avatar->pupilPos[0] = 0.5f;
  avatar->pupilPos[1] = -0.5f;
  avatar->info.is_valid = 1;
  std::vector<uint8_t> out(8 * 4 * 4);
  int items[1] = {item};
  [renderer_ renderItems:&avatar->info inFormat:FRAME_FORMAT_AVATAR_INFO outPtr:out.data()
               outFormat:FRAME_FORMAT_RGBA_BUFFER width:8 height:4 frameId:3 items:items itemCount:1 flipx:NO];
  NSString* seen = [VKRenderer getStringParamFromItem:item withName:@"face"];
  ASSERT_TRUE(seen != nil);
  const nlohmann::json face = nlohmann::json::parse([seen UTF8String], nullptr, false);
  ASSERT_FALSE(face.is_discarded()) << [seen UTF8String];
  EXPECT_EQ(face["t"], (nlohmann::json{1, 2, 3}));
  EXPECT_EQ(face["r"], (nlohmann::json{0, 0, 0, 1}));
  EXPECT_EQ(face["n"], 46);
  EXPECT_EQ(face["e0"], 0.25);
  EXPECT_EQ(face["e45"], 0.75);
  EXPECT_EQ(face["id"], 32);
  EXPECT_EQ(face["lm"], 150);
  EXPECT_EQ(face["p"], (nlohmann::json{0.5, -0.5}));
  EXPECT_EQ(face["rig"], (nlohmann::json{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  EXPECT_EQ(face["w"], 8);
  EXPECT_EQ(face["h"], 4);
  EXPECT_EQ(face["fid"], 0);
}

TEST_F(VKRendererGL, TeardownLeavesTheRenderersContextAndTheNextSetUpRunsAgain) {
  [VKRenderer keloLibDestroy];  // undo the fixture's set-up on the host's context
  VKRenderer* r = [VKRenderer shareRenderer];
  ASSERT_EQ([r setupWithData:nullptr dataSize:0 ardata:nullptr shouldCreateContext:YES], 1);
  const EGLContext own = [r.mContext eglContext];
  ASSERT_NE(own, EGL_NO_CONTEXT);
  ASSERT_NE(own, host_.context());
  EXPECT_EQ(eglGetCurrentContext(), own);
  ASSERT_TRUE(host_.MakeCurrent());
  EXPECT_EQ([VKRenderer isLibraryInit], 1);

  [VKRenderer keloLibDestroy];
  EXPECT_EQ(eglGetCurrentContext(), own);
  EXPECT_EQ([VKRenderer isLibraryInit], 0);
  ASSERT_TRUE(host_.MakeCurrent());
  NSLogCapture log;
  EXPECT_EQ([[VKRenderer shareRenderer] setupWithData:nullptr dataSize:0 ardata:nullptr], 1);
  EXPECT_TRUE(log.Has("Kelo version : "));
  EXPECT_EQ([VKRenderer isLibraryInit], 1);
  // And it renders on the host's context.
  std::vector<uint8_t> in(4 * 4 * 4, 90), out(in.size(), 0);
  EXPECT_NE([[VKRenderer shareRenderer] renderItems:in.data() inFormat:4 outPtr:out.data() outFormat:4 width:4
                                             height:4 frameId:1 items:nullptr itemCount:0 flipx:NO], 0);
  EXPECT_EQ(out, in);
}

class TempFile {
 public:
  explicit TempFile(const std::vector<unsigned char>& bytes) {
    char name[] = "/tmp/kelo_objc_XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    if (fd >= 0) {
      if (!bytes.empty()) EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
      close(fd);
    }
  }
  ~TempFile() { unlink(path_.c_str()); }
  NSString* path() const { return [NSString stringWithUTF8String:path_.c_str()]; }

 private:
  std::string path_;
};

TEST_F(VKRendererGL, PackageFilesBecomeItems) {
  TempFile package(Package(kInvertScript)), empty({});
  EXPECT_GT([VKRenderer itemWithContentsOfFile:package.path()], 0);
  NSLogCapture log;
  EXPECT_EQ([VKRenderer itemWithContentsOfFile:@"/nonexistent/item.zip"], 0);
  EXPECT_TRUE(log.Has("File: /nonexistent/item.zip is not exist"));
  EXPECT_EQ([VKRenderer itemWithContentsOfFile:empty.path()], 0);
  EXPECT_TRUE(log.Has("vantelisk: failed to map bundle"));
  int size = 7;
  EXPECT_EQ([VKRenderer mmap_bundleWithPath:@"/nonexistent/lib.dat" psize:&size], nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(log.Has("vantelisk: failed to open bundle"));
  // Set-up from a path without a file goes on with no data.
  [VKRenderer keloLibDestroy];
  EXPECT_EQ([[VKRenderer shareRenderer] setupWithDataPath:@"/nonexistent/lib.dat" shouldCreateContext:NO], 1);
  EXPECT_EQ([VKRenderer isLibraryInit], 1);
}

// Draws a full-target quad with the current program into a w x h target and reads it back. The
// target's texture goes on a unit of its own, clear of the ones the programs sample.
std::vector<uint8_t> DrawQuad(int w, int h) {
  static const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
  GLuint fbo = 0, target = 0;
  glActiveTexture(GL_TEXTURE7);
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  glActiveTexture(GL_TEXTURE0);
  glViewport(0, 0, w, h);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  std::vector<uint8_t> px(size_t(w * h * 4));
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);
  return px;
}

GLuint Texture(GLenum format, int w, int h, const uint8_t* px) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}

GLint CurrentProgram() {
  GLint p = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &p);
  return p;
}

TEST_F(VKRendererGL, DisplayProgramsBuildAndDraw) {
  GLuint shader = 0;
  EXPECT_FALSE([renderer_ compileShader:&shader type:GL_FRAGMENT_SHADER string:@"void main() { oops }"]);

  // YUV planes to RGB: the identity passes (Y, U - 0.5, V - 0.5) through.
  ASSERT_TRUE([renderer_ loadShadersYUV]);
  const GLint yuv = CurrentProgram();
  ASSERT_NE(yuv, 0);
  EXPECT_TRUE([renderer_ validateProgram:GLuint(yuv)]);
  const uint8_t luma = 128, chroma[2] = {192, 64};  // U in red, V in alpha
  glActiveTexture(GL_TEXTURE1);
  const GLuint lt = Texture(GL_LUMINANCE, 1, 1, &luma);
  glActiveTexture(GL_TEXTURE2);
  const GLuint ct = Texture(GL_LUMINANCE_ALPHA, 1, 1, chroma);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(glGetUniformLocation(GLuint(yuv), "luminanceTexture"), 1);
  glUniform1i(glGetUniformLocation(GLuint(yuv), "chrominanceTexture"), 2);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  glUniformMatrix3fv(glGetUniformLocation(GLuint(yuv), "colorConversionMatrix"), 1, GL_FALSE, identity);
  std::vector<uint8_t> px = DrawQuad(2, 2);
  EXPECT_NEAR(px[0], 128, 1);
  EXPECT_NEAR(px[1], 64, 1);
  EXPECT_NEAR(px[2], 0, 1);  // -0.25, clamped
  EXPECT_EQ(px[3], 255);

  // RGB: pure red, as it is (alpha forced to 1) and packed as 4:2:0 (luma rows below the split,
  // V U pairs above it, written .bgra).
  ASSERT_TRUE([renderer_ loadShadersRGB]);
  const GLuint rgb = GLuint([[renderer_ valueForKey:@"program"] unsignedIntValue]);
  ASSERT_NE(rgb, 0u);
  const uint8_t red[4] = {255, 0, 0, 100};
  const GLuint rt = Texture(GL_RGBA, 1, 1, red);
  glUseProgram(rgb);
  glUniform1i(glGetUniformLocation(rgb, "inputImageTexture"), 0);
  glUniform1f(glGetUniformLocation(rgb, "type420"), 0.f);
  glUniform1f(glGetUniformLocation(rgb, "useSelfAlpha"), 0.f);
  px = DrawQuad(2, 2);
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  glUniform1f(glGetUniformLocation(rgb, "useSelfAlpha"), 1.f);
  EXPECT_EQ(DrawQuad(2, 2)[3], 100);
  glUniform1f(glGetUniformLocation(rgb, "type420"), 1.f);
  glUniform1f(glGetUniformLocation(rgb, "typeNv12"), 0.f);
  glUniform1f(glGetUniformLocation(rgb, "h_threshold"), 0.5f);
  glUniform1f(glGetUniformLocation(rgb, "h_scale0"), 2.f);
  glUniform1f(glGetUniformLocation(rgb, "h_scale1"), 2.f);
  glUniform1f(glGetUniformLocation(rgb, "x_delta0"), 0.25f);
  px = DrawQuad(2, 2);
  const int y = int(std::lround(0.299 * 255)), v = int(std::lround((0.499 + 0.5) * 255)),
            u = int(std::lround((-0.169 + 0.5) * 255));
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(px[size_t(k)], y, 1) << "luma " << k;
  const std::vector<int> chroma_px = {v, u, v, u};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(px[size_t(8 + k)], chroma_px[size_t(k)], 1) << "chroma " << k;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDeleteTextures(1, &lt);
  glDeleteTextures(1, &ct);
  glDeleteTextures(1, &rt);
}

TEST_F(VKRendererGL, FrameTimeIsLoggedAfterFiveWarmUpFrames) {
  NSLogCapture log;
  __block int runs = 0;
  for (int i = 0; i < 7; ++i) [VKRenderer dealFrameTime:^{ ++runs; }];
  EXPECT_EQ(runs, 7);
  EXPECT_EQ(log.Count("Average frame time : "), 2u);
  EXPECT_EQ(log.Count("Current frame time : "), 2u);
}

}  // namespace
}  // namespace kelo::test
