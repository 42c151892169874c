// Counts the fixed-function state calls made while one lives (the ones the GL state cache makes:
// enable/disable, depth, stencil, blend, colour mask, culling and polygon mode), and those that
// set what GL already had, told by a query before each call. Queries cost, so only while counting.
#pragma once

#include <string>
#include <utility>

#include "core/gl/gl_api.h"

namespace kelo::test {

// Puts hooks in glad's function pointers for its lifetime; each hook asks GL for the current
// state, counts the call and passes it on. Only calls made through those pointers are seen.
// Enabling a capability twice from off gives calls 2 and redundant 1. Only one counter may live at
// a time, since the hooks and GL's own functions share the single static other_.
class GLStateCallCounter {
 public:
  // Needs glad loaded and the context current. The totals start afresh, then the hooks are laid in
  // other_ and Swap exchanges them with GL's functions. The hooks capture nothing, as they must
  // convert to plain function pointers, which is why what they use is static.
  GLStateCallCounter() {
    calls = redundant = 0;
    names.clear();
    redundant_names.clear();
    other_.enable = [](GLenum cap) {
      Count("glEnable", glIsEnabled(cap) == GL_TRUE);
      // By the time a hook runs, Swap has put GL's own function in other_, so this reaches GL and
      // not the hook again. The query has to come before it, or every call would look redundant.
      other_.enable(cap);
    };
    other_.disable = [](GLenum cap) {
      Count("glDisable", glIsEnabled(cap) == GL_FALSE);
      other_.disable(cap);
    };
    other_.colour_mask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
      GLboolean now[4] = {};
      glGetBooleanv(GL_COLOR_WRITEMASK, now);
      Count("glColorMask", now[0] == r && now[1] == g && now[2] == b && now[3] == a);
      other_.colour_mask(r, g, b, a);
    };
    other_.depth_mask = [](GLboolean on) {
      GLboolean now = GL_FALSE;
      glGetBooleanv(GL_DEPTH_WRITEMASK, &now);
      Count("glDepthMask", now == on);
      other_.depth_mask(on);
    };
    other_.depth_func = [](GLenum func) {
      Count("glDepthFunc", Int(GL_DEPTH_FUNC) == static_cast<GLint>(func));
      other_.depth_func(func);
    };
    other_.stencil_mask = [](GLuint mask) {
      // GL reads integers back signed, so the mask is compared as a GLint: 0xFFFFFFFF becomes -1.
      Count("glStencilMask", Both(GL_STENCIL_WRITEMASK, GL_STENCIL_BACK_WRITEMASK, static_cast<GLint>(mask)));
      other_.stencil_mask(mask);
    };
    other_.stencil_op = [](GLenum fail, GLenum depth_fail, GLenum pass) {
      // Redundant only when all three operations already hold on both faces; one that differs
      // makes it a real change.
      Count("glStencilOp", Both(GL_STENCIL_FAIL, GL_STENCIL_BACK_FAIL, static_cast<GLint>(fail)) &&
                               Both(GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL,
                                    static_cast<GLint>(depth_fail)) &&
                               Both(GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_BACK_PASS_DEPTH_PASS,
                                    static_cast<GLint>(pass)));
      other_.stencil_op(fail, depth_fail, pass);
    };
    other_.stencil_func = [](GLenum func, GLint ref, GLuint mask) {
      Count("glStencilFunc", Both(GL_STENCIL_FUNC, GL_STENCIL_BACK_FUNC, static_cast<GLint>(func)) &&
                                 Both(GL_STENCIL_REF, GL_STENCIL_BACK_REF, ref) &&
                                 Both(GL_STENCIL_VALUE_MASK, GL_STENCIL_BACK_VALUE_MASK, static_cast<GLint>(mask)));
      other_.stencil_func(func, ref, mask);
    };
    other_.blend_func = [](GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha) {
      Count("glBlendFuncSeparate", Int(GL_BLEND_SRC_RGB) == static_cast<GLint>(src_rgb) &&
                                       Int(GL_BLEND_DST_RGB) == static_cast<GLint>(dst_rgb) &&
                                       Int(GL_BLEND_SRC_ALPHA) == static_cast<GLint>(src_alpha) &&
                                       Int(GL_BLEND_DST_ALPHA) == static_cast<GLint>(dst_alpha));
      other_.blend_func(src_rgb, dst_rgb, src_alpha, dst_alpha);
    };
    other_.blend_equation = [](GLenum rgb, GLenum alpha) {
      Count("glBlendEquationSeparate", Int(GL_BLEND_EQUATION_RGB) == static_cast<GLint>(rgb) &&
                                           Int(GL_BLEND_EQUATION_ALPHA) == static_cast<GLint>(alpha));
      other_.blend_equation(rgb, alpha);
    };
    other_.polygon_mode = [](GLenum face, GLenum mode) {
      // GL may give a mode for the front and one for the back. The -1 matches no mode, so an entry
      // the driver leaves unwritten makes the call count as a change.
      GLint now[2] = {-1, -1};
      glGetIntegerv(GL_POLYGON_MODE, now);
      Count("glPolygonMode",
            face == GL_FRONT_AND_BACK && now[0] == static_cast<GLint>(mode) && now[1] == static_cast<GLint>(mode));
      other_.polygon_mode(face, mode);
    };
    other_.front_face = [](GLenum mode) {
      Count("glFrontFace", Int(GL_FRONT_FACE) == static_cast<GLint>(mode));
      other_.front_face(mode);
    };
    other_.cull_face = [](GLenum mode) {
      Count("glCullFace", Int(GL_CULL_FACE_MODE) == static_cast<GLint>(mode));
      other_.cull_face(mode);
    };
    Swap();
  }
  // The same exchange again puts GL's functions back, provided nothing else replaced the pointers
  // meanwhile.
  ~GLStateCallCounter() { Swap(); }
  GLStateCallCounter(const GLStateCallCounter&) = delete;
  GLStateCallCounter& operator=(const GLStateCallCounter&) = delete;

  // The totals outlive the counter and can be read after it is gone, until the next one is
  // constructed.
  static inline int calls = 0;
  static inline int redundant = 0;
  // The calls' names in order, one a line; and those of the redundant ones.
  static inline std::string names;
  static inline std::string redundant_names;

 private:
  // A field added here needs both a hook in the constructor and a line in Swap: with the line
  // alone, the first counter would install a null pointer.
  struct Pointers {
    PFNGLENABLEPROC enable;
    PFNGLDISABLEPROC disable;
    PFNGLCOLORMASKPROC colour_mask;
    PFNGLDEPTHMASKPROC depth_mask;
    PFNGLDEPTHFUNCPROC depth_func;
    PFNGLSTENCILMASKPROC stencil_mask;
    PFNGLSTENCILOPPROC stencil_op;
    PFNGLSTENCILFUNCPROC stencil_func;
    PFNGLBLENDFUNCSEPARATEPROC blend_func;
    PFNGLBLENDEQUATIONSEPARATEPROC blend_equation;
    PFNGLPOLYGONMODEPROC polygon_mode;
    PFNGLFRONTFACEPROC front_face;
    PFNGLCULLFACEPROC cull_face;
  };
  // Its own inverse: the first call installs the hooks, the second removes them.
  static void Swap() {
    std::swap(glad_glEnable, other_.enable);
    std::swap(glad_glDisable, other_.disable);
    std::swap(glad_glColorMask, other_.colour_mask);
    std::swap(glad_glDepthMask, other_.depth_mask);
    std::swap(glad_glDepthFunc, other_.depth_func);
    std::swap(glad_glStencilMask, other_.stencil_mask);
    std::swap(glad_glStencilOp, other_.stencil_op);
    std::swap(glad_glStencilFunc, other_.stencil_func);
    std::swap(glad_glBlendFuncSeparate, other_.blend_func);
    std::swap(glad_glBlendEquationSeparate, other_.blend_equation);
    std::swap(glad_glPolygonMode, other_.polygon_mode);
    std::swap(glad_glFrontFace, other_.front_face);
    std::swap(glad_glCullFace, other_.cull_face);
  }
  // Each call goes into names, and a redundant one into redundant_names as well, so redundant
  // never exceeds calls.
  static void Count(const char* name, bool already) {
    ++calls;
    names += name;
    names += '\n';
    if (!already) return;
    ++redundant;
    redundant_names += name;
    redundant_names += '\n';
  }
  // Stays 0 if GL rejects the name and writes nothing.
  static GLint Int(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
  }
  // Calls without a face set both faces.
  static bool Both(GLenum front, GLenum back, GLint value) { return Int(front) == value && Int(back) == value; }

  // The hooks while none is installed; GL's own functions while counting.
  static inline Pointers other_{};
};

}  // namespace kelo::test
