// The GL commands the trial process uses, looked up through EGL once its context is current, so
// one executable serves desktop GL and GL ES contexts alike. A command the context lacks is null.
#pragma once

#include <GL/glcorearb.h>

namespace trial {

// The compatibility profile's, which the core header does not declare.
using PFNKELOALPHAFUNCPROC = void(APIENTRYP)(GLenum func, GLfloat ref);
using PFNKELOSHADEMODELPROC = void(APIENTRYP)(GLenum mode);

// The one list of commands, handed to a macro X that takes a pointer type and a name without its
// "gl". It is expanded twice, for the members of GL and for the lookups in LoadGL, so a new entry
// here is both declared and loaded. The name must be spelled as GL spells it, since the lookup
// string is made from it. The type must be that command's own: the looked-up pointer is cast to
// it, so a wrong pairing still compiles. Each line but the last needs its trailing backslash, and
// a line comment cannot stand inside.
#define KELO_TRIAL_GL_COMMANDS(X)                                    \
  X(PFNGLGETSTRINGPROC, GetString)                                   \
  X(PFNGLGETERRORPROC, GetError)                                     \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                               \
  X(PFNGLFINISHPROC, Finish)                                         \
  X(PFNGLVIEWPORTPROC, Viewport)                                     \
  X(PFNGLENABLEPROC, Enable)                                         \
  X(PFNGLDISABLEPROC, Disable)                                       \
  X(PFNGLENABLEIPROC, Enablei)                                       \
  X(PFNGLDISABLEIPROC, Disablei)                                     \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                   \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)           \
  X(PFNGLCOLORMASKIPROC, ColorMaski)                                 \
  X(PFNGLCOLORMASKPROC, ColorMask)                                   \
  X(PFNGLLOGICOPPROC, LogicOp)                                       \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                   \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                   \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                           \
  X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)               \
  X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                   \
  X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate)               \
  X(PFNKELOALPHAFUNCPROC, AlphaFunc)                                 \
  X(PFNKELOSHADEMODELPROC, ShadeModel)                               \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                               \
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
  X(PFNGLTEXPARAMETERFPROC, TexParameterf)                           \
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
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                 \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                       \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)             \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                     \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                     \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)               \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)               \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample) \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)         \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)       \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                       \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                 \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                 \
  X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation)                   \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)       \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)     \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)               \
  X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)             \
  X(PFNGLVERTEXATTRIBLPOINTERPROC, VertexAttribLPointer)             \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)               \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                         \
  X(PFNGLVERTEXATTRIBI4IPROC, VertexAttribI4i)                       \
  X(PFNGLVERTEXATTRIBI4UIPROC, VertexAttribI4ui)                     \
  X(PFNGLVERTEXATTRIBL4DPROC, VertexAttribL4d)                       \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                       \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                 \
  X(PFNGLPATCHPARAMETERIPROC, PatchParameteri)                       \
  X(PFNGLDISPATCHCOMPUTEPROC, DispatchCompute)

// A table of plain function pointers, null until LoadGL fills it. It owns nothing and does not
// keep the context alive: a call through it acts on whichever context is current on the calling
// thread, so that context must still be current when a command is used. TrialContext holds the
// table by value, while TrialBuilder keeps only a reference to the one it is given, so the table
// has to outlive the builder. A command that LoadGL does not insist on has to be tested for null
// before it is called, as TrialInputs does with GenBuffers or TexStorage2D.
struct GL {
// The null initializer matters beyond tidiness: a GL that was never loaded then fails LoadGL's
// kind of test, where an uninitialized pointer would pass it and be called. The macro is wanted
// for this one expansion only and is undefined right after, so that its name does not spread to
// the files that include this header.
#define KELO_TRIAL_GL_MEMBER(type, name) type name = nullptr;
  // Each entry becomes one member here: X(PFNGLENABLEPROC, Enable) gives "PFNGLENABLEPROC Enable =
  // nullptr;", which callers use as gl.Enable(...). A command that every build needs must also be
  // added by hand to the condition LoadGL returns, as the list itself does not tell required
  // commands from optional ones.
  KELO_TRIAL_GL_COMMANDS(KELO_TRIAL_GL_MEMBER)
#undef KELO_TRIAL_GL_MEMBER
};

// Looks every command up in the current context; false when one the trial cannot do without is
// missing.
bool LoadGL(GL& gl);

}  // namespace trial
