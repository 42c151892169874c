// Fixture shaders of ours standing for the controller package's screen-pass and particle
// sources: legacy texts (the GL layer adds the version line), each putting what it was given
// into pixels so a read-back shows which program ran and with which values.
#pragma once

#include <map>
#include <string>

namespace kelo::test {

inline constexpr char kQuadVertex[] =
    "attribute vec2 position;\nvarying vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
inline constexpr char kThreshold[] =
    "uniform sampler2D tex_color;\nuniform float threshold;\nvarying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(max(texture2D(tex_color, uv).rgb - vec3(threshold), 0.0), 1.0); }\n";
// The mean of four taps half a texel off on the diagonals.
inline constexpr char kBlur[] =
    "uniform sampler2D tex_color;\nuniform vec2 texel_half_size;\nuniform float is_down_sample;\n"
    "uniform float sample_offset;\nvarying vec2 uv;\n"
    "void main() {\n"
    "  vec2 o = texel_half_size * (1.0 + sample_offset);\n"
    "  vec3 c = texture2D(tex_color, uv + o).rgb + texture2D(tex_color, uv - o).rgb\n"
    "         + texture2D(tex_color, uv + vec2(o.x, -o.y)).rgb + texture2D(tex_color, uv + vec2(-o.x, o.y)).rgb;\n"
    "  gl_FragColor = vec4(c * 0.25, 1.0);\n"
    "}\n";
// Every pass of the depth of field shows what it was given: the circle of confusion writes its
// uniforms along x, the blur its kernel, the combine the blur in red and the sharp image in green.
inline constexpr char kDof[] =
    "uniform sampler2D tex_color;\nuniform sampler2D tex_main;\nuniform sampler2D tex_DOF;\n"
    "uniform float cam_near;\nuniform float cam_far;\nuniform float _Distance;\nuniform float _LensCoeff;\n"
    "uniform float _RcpMaxCoC;\nuniform float _MaxCoC;\nvarying vec2 uv;\n"
    "void main() {\n"
    "#if defined(CoCCalculationPass)\n"
    "  float x = gl_FragCoord.x;\n"
    "  float v = x < 1.0 ? _Distance : x < 2.0 ? _LensCoeff : x < 3.0 ? _RcpMaxCoC : x < 4.0 ? cam_near : cam_far;\n"
    "  gl_FragColor = vec4(v, 0.0, 0.0, 1.0);\n"
    "#elif defined(PrefilterPass)\n"
    "  gl_FragColor = texture2D(tex_color, uv);\n"
    "#elif defined(FragBlurPass)\n"
    "#if defined(KERNEL_SMALL)\n  gl_FragColor = vec4(0.1);\n"
    "#elif defined(KERNEL_MEDIUM)\n  gl_FragColor = vec4(0.2);\n"
    "#elif defined(KERNEL_LARGE)\n  gl_FragColor = vec4(0.3);\n"
    "#elif defined(KERNEL_VERYLARGE)\n  gl_FragColor = vec4(0.4);\n"
    "#endif\n"
    "#elif defined(PostBlurPass)\n"
    "  gl_FragColor = texture2D(tex_main, uv);\n"
    "#elif defined(FragCombinePass)\n"
    "  gl_FragColor = vec4(texture2D(tex_DOF, uv).r, texture2D(tex_color, uv).g, 0.0, 1.0);\n"
    "#elif defined(DebugDof)\n"
    "  gl_FragColor = vec4(0.0, 0.0, _MaxCoC / 8.0, 1.0);\n"
    "#endif\n"
    "}\n";

inline constexpr char kQuadCopy[] =
    "uniform sampler2D tex_color;\nvarying vec2 uv;\nvoid main() { gl_FragColor = texture2D(tex_color, uv); }\n";

inline std::map<std::string, std::string> ScreenPassShaders() {
  return {{"complete_shader/quad_vs.glsl", kQuadVertex},
          {"complete_shader/quad_fs.glsl", kQuadCopy},
          {"complete_shader/threshold_fs.glsl", kThreshold},
          {"complete_shader/dual_kawase_blur_vs.glsl", kQuadVertex},
          {"complete_shader/dual_kawase_blur_fs.glsl", kBlur},
          {"complete_shader/frag_dof.glsl", kDof}};
}

// Each quad at its position, sized by its size, in clip space under identity matrices.
inline constexpr char kFlowerVertex[] =
    "attribute vec4 vertexSize;\nattribute vec2 lifetime;\nattribute vec3 dir;\nattribute vec2 side;\n"
    "uniform float time;\nuniform mat4 viewMat;\nuniform mat4 projMat;\nvarying vec2 uv;\n"
    "void main() {\n"
    "  uv = side * 0.5 + 0.5;\n"
    "  vec3 p = vertexSize.xyz + vec3(side * vertexSize.w, 0.0) + 0.0 * (dir + vec3(lifetime, time));\n"
    "  gl_Position = projMat * viewMat * vec4(p, 1.0);\n"
    "}\n";
// Red from the first texture, green from the second, blue from the fifth.
inline constexpr char kFlowerFragment[] =
    "uniform sampler2D tex_Particle1;\nuniform sampler2D tex_Particle2;\nuniform sampler2D tex_Particle3;\n"
    "uniform sampler2D tex_Particle4;\nuniform sampler2D tex_Particle5;\nvarying vec2 uv;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(texture2D(tex_Particle1, uv).r, texture2D(tex_Particle2, uv).g,\n"
    "                      texture2D(tex_Particle5, uv).b, 1.0);\n"
    "}\n";
inline constexpr char kPortalVertex[] =
    "attribute vec3 position;\nattribute vec2 texcoord;\nuniform mat4 mat_mvp;\nvarying vec2 uv;\n"
    "void main() { uv = texcoord; gl_Position = mat_mvp * vec4(position, 1.0); }\n";
inline constexpr char kPortalFragment[] =
    "uniform sampler2D protal_texture;\nuniform float scale_factor;\nvarying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(texture2D(protal_texture, uv).rgb * scale_factor, 1.0); }\n";

// The controller package's particle files.
inline std::map<std::string, std::string> ParticleShaders() {
  return {{"complete_shader/vert_particle.glsl", kFlowerVertex},
          {"complete_shader/frag_particle.glsl", kFlowerFragment},
          {"complete_shader/vert_portal.glsl", kPortalVertex},
          {"complete_shader/frag_portal.glsl", kPortalFragment}};
}

}  // namespace kelo::test
