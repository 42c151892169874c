// The GL commands the trial process uses, looked up through EGL once its context is current, so
// one executable serves desktop GL and GL ES contexts alike. A command the context lacks is null.
#pragma once

#include <GL/glcorearb.h>

namespace trial {

#define KELO_TRIAL_GL_COMMANDS(X)                                    \
  X(PFNGLGETSTRINGPROC, GetString)                                   \
  X(PFNGLGETERRORPROC, GetError)                                     \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                               \
  X(PFNGLFINISHPROC, Finish)                                         \
  X(PFNGLVIEWPORTPROC, Viewport)                                     \
  X(PFNGLENABLEPROC, Enable)                                         \
  X(PFNGLDISABLEPROC, Disable)                                       \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                   \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)           \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                   \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                   \
  X(PFNGLCREATESHADERPROC, CreateShader)                             \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                             \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                           \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                               \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                     \
  X(PFNGLDELETESHADERPROC, DeleteShader)                             \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                           \
  X(PFNGLATTACHSHADERPROC, AttachShader)                             \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                               \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                             \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                   \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                           \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                 \
  X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                     \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                 \
  X(PFNGLGETUNIFORMIVPROC, GetUniformiv)                             \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                   \
  X(PFNGLGENTEXTURESPROC, GenTextures)                               \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                               \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                           \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                           \
  X(PFNGLTEXIMAGE1DPROC, TexImage1D)                                 \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                 \
  X(PFNGLTEXIMAGE3DPROC, TexImage3D)                                 \
  X(PFNGLTEXSTORAGE1DPROC, TexStorage1D)                             \
  X(PFNGLTEXSTORAGE2DPROC, TexStorage2D)                             \
  X(PFNGLTEXSTORAGE3DPROC, TexStorage3D)                             \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                         \
  X(PFNGLTEXSTORAGE2DMULTISAMPLEPROC, TexStorage2DMultisample)       \
  X(PFNGLTEXSTORAGE3DMULTISAMPLEPROC, TexStorage3DMultisample)       \
  X(PFNGLTEXBUFFERPROC, TexBuffer)                                   \
  X(PFNGLBINDIMAGETEXTUREPROC, BindImageTexture)                     \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                 \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                 \
  X(PFNGLBUFFERDATAPROC, BufferData)                                 \
  X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                         \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                       \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                       \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)             \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                     \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                     \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)               \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)         \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)       \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                       \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                 \
  X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation)                   \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)       \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)     \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)               \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                       \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                 \
  X(PFNGLPATCHPARAMETERIPROC, PatchParameteri)                       \
  X(PFNGLDISPATCHCOMPUTEPROC, DispatchCompute)

struct GL {
#define KELO_TRIAL_GL_MEMBER(type, name) type name = nullptr;
  KELO_TRIAL_GL_COMMANDS(KELO_TRIAL_GL_MEMBER)
#undef KELO_TRIAL_GL_MEMBER
};

// Looks every command up in the current context; false when one the trial cannot do without is
// missing.
bool LoadGL(GL& gl);

}  // namespace trial
