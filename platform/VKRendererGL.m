// The renderer's own GL: its two display programs and the frame-time probe. Entry points come
// from eglGetProcAddress, so nothing here links libGL.
#import "platform/vk_renderer_internal.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <pthread.h>
#include <stdlib.h>

#include "platform/system/cf_time.h"

// GL 1.0 functions have no pointer type in glext.h.
typedef void(APIENTRYP PFNVKGLFINISHPROC)(void);

#define VK_GL_FUNCTIONS(X)                                      \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)     \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)     \
  X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)        \
  X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)        \
  X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)        \
  X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)     \
  X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)           \
  X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)        \
  X(PFNGLDETACHSHADERPROC, DetachShader, glDetachShader)        \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, glBindAttribLocation) \
  X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)           \
  X(PFNGLVALIDATEPROGRAMPROC, ValidateProgram, glValidateProgram) \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)        \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog) \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation) \
  X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)              \
  X(PFNVKGLFINISHPROC, Finish, glFinish)

typedef struct DisplayGL {
#define VK_GL_MEMBER(type, member, name) type member;
  VK_GL_FUNCTIONS(VK_GL_MEMBER)
#undef VK_GL_MEMBER
  BOOL complete;
} DisplayGL;

static DisplayGL s_gl;
static pthread_once_t s_glOnce = PTHREAD_ONCE_INIT;

static void LoadDisplayGL(void) {
  s_gl.complete = YES;
#define VK_GL_LOAD(type, member, name)                    \
  s_gl.member = (type)eglGetProcAddress(#name);           \
  if (!s_gl.member) {                                     \
    NSLog(@"VKRenderer: GL entry point %s missing", #name); \
    s_gl.complete = NO;                                   \
  }
  VK_GL_FUNCTIONS(VK_GL_LOAD)
#undef VK_GL_LOAD
}

// The entry points, NULL (logged) when the driver lacks one.
static const DisplayGL* GL(void) {
  pthread_once(&s_glOnce, LoadDisplayGL);
  return s_gl.complete ? &s_gl : NULL;
}

static NSString* const kVertexShader =
    @"attribute vec4 position; attribute vec4 inputTextureCoordinate; varying vec2 textureCoordinate; "
    @"void main() { gl_Position = position; textureCoordinate = inputTextureCoordinate.xy; }";

// The frame as it is, or (type420 1.0) packed as 4:2:0: above h_threshold four luma samples a
// texel, below it the chroma rows, V U pairs (U V with typeNv12 1.0), written .bgra as the
// packed buffer reads back.
static NSString* const kRgbFragmentShader =
    @"varying vec2 textureCoordinate;\n"
    @"uniform sampler2D inputImageTexture;\n"
    @"uniform float h_threshold; uniform float h_scale0; uniform float x_delta0; uniform float h_scale1;\n"
    @"uniform float type420; uniform float typeNv12; uniform float useSelfAlpha;\n"
    @"void main() {\n"
    @"  vec2 tc = textureCoordinate;\n"
    @"  if (type420 != 1.0) {\n"
    @"    vec4 c = texture2D(inputImageTexture, tc);\n"
    @"    gl_FragColor = useSelfAlpha == 1.0 ? c : vec4(c.rgb, 1.0);\n"
    @"    return;\n"
    @"  }\n"
    @"  vec2 s0; vec2 s1; vec2 s2; vec2 s3; vec4 m0; vec4 m1; float offset;\n"
    @"  vec2 dx = vec2(x_delta0, 0.0);\n"
    @"  if (tc.y < h_threshold) {\n"
    @"    s0 = tc * vec2(1.0, h_scale0) - 1.5 * dx;\n"
    @"    s1 = s0 + dx; s2 = s0 + 2.0 * dx; s3 = s0 + 3.0 * dx;\n"
    @"    m0 = vec4(0.299, 0.587, 0.114, 0.0); m1 = m0; offset = 0.0;\n"
    @"  } else {\n"
    @"    s0 = vec2(tc.x, tc.y - h_threshold) * vec2(1.0, h_scale1) - dx;\n"
    @"    s1 = s0; s2 = s0 + 2.0 * dx; s3 = s2; offset = 0.5;\n"
    @"    vec4 v = vec4(0.499, -0.418, -0.0813, 0.0); vec4 u = vec4(-0.169, -0.331, 0.499, 0.0);\n"
    @"    m0 = typeNv12 == 0.0 ? v : u; m1 = typeNv12 == 0.0 ? u : v;\n"
    @"  }\n"
    @"  vec4 c = vec4(dot(texture2D(inputImageTexture, s0), m0), dot(texture2D(inputImageTexture, s1), m1),\n"
    @"                dot(texture2D(inputImageTexture, s2), m0), dot(texture2D(inputImageTexture, s3), m1)) + offset;\n"
    @"  gl_FragColor = c.bgra;\n"
    @"}\n";

static NSString* const kYuvFragmentShader =
    @"varying vec2 textureCoordinate; uniform sampler2D luminanceTexture; uniform sampler2D chrominanceTexture; "
    @"uniform mat3 colorConversionMatrix; void main() { vec3 yuv; vec3 rgb; "
    @"yuv.x = texture2D(luminanceTexture, textureCoordinate).r; "
    @"yuv.yz = texture2D(chrominanceTexture, textureCoordinate).ra - vec2(0.5, 0.5); "
    @"rgb = colorConversionMatrix * yuv; gl_FragColor = vec4(rgb, 1.0); }";

static int numberOfFramesCaptured;
static double totalFrameTimeDuringCapture;

// Both shaders compiled and attached to *prog (made when 0), attributes bound, linked; the shaders
// are detached and deleted, and a program that does not link is deleted.
static BOOL BuildProgram(VKRenderer* self, GLuint* prog, NSString* fragment) {
  const DisplayGL* gl = GL();
  if (!gl) return NO;
  GLuint vertexShader = 0, fragmentShader = 0;
  if (*prog == 0) *prog = gl->CreateProgram();
  if (![self compileShader:&vertexShader type:GL_VERTEX_SHADER string:kVertexShader]) {
    NSLog(@"Failed to compile vertex shader");
    return NO;
  }
  if (![self compileShader:&fragmentShader type:GL_FRAGMENT_SHADER string:fragment]) {
    NSLog(@"Failed to compile fragment shader");
    gl->DeleteShader(vertexShader);
    return NO;
  }
  gl->AttachShader(*prog, vertexShader);
  gl->AttachShader(*prog, fragmentShader);
  gl->BindAttribLocation(*prog, 0, "position");
  gl->BindAttribLocation(*prog, 1, "inputTextureCoordinate");
  const BOOL linked = [self linkProgram:*prog];
  if (!linked) NSLog(@"Failed to link program: %u", *prog);
  gl->DetachShader(*prog, vertexShader);
  gl->DetachShader(*prog, fragmentShader);
  gl->DeleteShader(vertexShader);
  gl->DeleteShader(fragmentShader);
  if (!linked) {
    gl->DeleteProgram(*prog);
    *prog = 0;
  }
  return linked;
}

@implementation VKRenderer (DisplayShaders)

- (BOOL)loadShadersRGB {
  if (!BuildProgram(self, &program, kRgbFragmentShader)) return NO;
  const DisplayGL* gl = GL();
  displayInputTextureUniform = gl->GetUniformLocation(program, "inputImageTexture");
  h_threshold_yUniform = (GLuint)gl->GetUniformLocation(program, "h_threshold");
  h_scale0_yUniform = (GLuint)gl->GetUniformLocation(program, "h_scale0");
  x_delta0_yUniform = (GLuint)gl->GetUniformLocation(program, "x_delta0");
  h_scale1_yUniform = (GLuint)gl->GetUniformLocation(program, "h_scale1");
  type420_yUniform = (GLuint)gl->GetUniformLocation(program, "type420");
  typeNv12_yUniform = (GLuint)gl->GetUniformLocation(program, "typeNv12");
  useSelfAlphaUniform = (GLuint)gl->GetUniformLocation(program, "useSelfAlpha");
  return YES;
}

- (BOOL)loadShadersYUV {
  if (!BuildProgram(self, &rgbToYuvProgram, kYuvFragmentShader)) return NO;
  const DisplayGL* gl = GL();
  yuvConversionLuminanceTextureUniform = gl->GetUniformLocation(rgbToYuvProgram, "luminanceTexture");
  yuvConversionChrominanceTextureUniform = gl->GetUniformLocation(rgbToYuvProgram, "chrominanceTexture");
  yuvConversionMatrixUniform = gl->GetUniformLocation(rgbToYuvProgram, "colorConversionMatrix");
  gl->UseProgram(rgbToYuvProgram);
  return YES;
}

- (BOOL)compileShader:(GLuint*)shader type:(GLenum)type string:(NSString*)source {
  const DisplayGL* gl = GL();
  const GLchar* text = [source UTF8String];
  if (!gl || !text) return NO;
  *shader = gl->CreateShader(type);
  gl->ShaderSource(*shader, 1, &text, NULL);
  gl->CompileShader(*shader);
  GLint status = 0;
  gl->GetShaderiv(*shader, GL_COMPILE_STATUS, &status);
  if (status == 0) {
    gl->DeleteShader(*shader);
    return NO;
  }
  return YES;
}

- (BOOL)linkProgram:(GLuint)prog {
  const DisplayGL* gl = GL();
  if (!gl) return NO;
  gl->LinkProgram(prog);
  GLint status = 0;
  gl->GetProgramiv(prog, GL_LINK_STATUS, &status);
  return status != 0;
}

- (BOOL)validateProgram:(GLuint)prog {
  const DisplayGL* gl = GL();
  if (!gl) return NO;
  gl->ValidateProgram(prog);
  GLint length = 0;
  gl->GetProgramiv(prog, GL_INFO_LOG_LENGTH, &length);
  if (length > 0) {
    GLchar* log = malloc((size_t)length);
    if (log) {
      gl->GetProgramInfoLog(prog, length, &length, log);
      NSLog(@"Program validate log:\n%s", log);
      free(log);
    }
  }
  GLint status = 0;
  gl->GetProgramiv(prog, GL_VALIDATE_STATUS, &status);
  return status != 0;
}

+ (void)dealFrameTime:(void (^)(void))block {
  const DisplayGL* gl = GL();
  if (gl) gl->Finish();
  const CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
  if (block) block();
  // The first five frames warm up and are not timed.
  if (numberOfFramesCaptured++ < 5) return;
  if (gl) gl->Finish();
  const double elapsed = CFAbsoluteTimeGetCurrent() - start;
  totalFrameTimeDuringCapture += elapsed;
  NSLog(@"Average frame time : %f ms", totalFrameTimeDuringCapture / (numberOfFramesCaptured - 5) * 1000.0);
  NSLog(@"Current frame time : %f ms", elapsed * 1000.0);
}

@end
