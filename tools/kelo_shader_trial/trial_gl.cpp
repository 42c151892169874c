/*
 * Fills a GL table by walking the command list of trial_gl.h, then tells whether the commands
 * every build needs were found. The others may be null even when it returns true.
 */
#include "trial_gl.h"

#include <EGL/egl.h>

namespace trial {

bool LoadGL(GL& gl) {
// #name turns the entry's name into a string that joins "gl": GetString is looked up as
// "glGetString" and cast to the type paired with it.
#define KELO_TRIAL_GL_LOAD(type, name) gl.name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));
  KELO_TRIAL_GL_COMMANDS(KELO_TRIAL_GL_LOAD)
#undef KELO_TRIAL_GL_LOAD
  // What every build needs; the rest serves the kinds of program and input a context has.
  return gl.GetString && gl.GetError && gl.GetIntegerv && gl.Finish && gl.Viewport && gl.Enable && gl.Disable &&
         gl.CreateShader &&
         gl.ShaderSource && gl.CompileShader && gl.GetShaderiv && gl.GetShaderInfoLog && gl.DeleteShader &&
         gl.CreateProgram && gl.AttachShader && gl.LinkProgram && gl.GetProgramiv && gl.GetProgramInfoLog &&
         gl.DeleteProgram && gl.UseProgram && gl.GetActiveUniform && gl.GetUniformLocation && gl.Uniform1i &&
         gl.GenTextures && gl.BindTexture && gl.ActiveTexture && gl.TexParameteri && gl.TexImage2D &&
         gl.GenFramebuffers && gl.DeleteFramebuffers && gl.BindFramebuffer && gl.FramebufferTexture2D &&
         gl.DrawArrays && gl.DeleteTextures &&
         gl.BindAttribLocation && gl.GetAttribLocation && gl.EnableVertexAttribArray && gl.DisableVertexAttribArray &&
         gl.VertexAttribPointer;
}

}  // namespace trial
