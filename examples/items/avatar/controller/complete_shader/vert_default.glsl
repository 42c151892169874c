#version 330
// The example's mesh shaders: light 0 of the scene on the base colour, halved in its shadow.
#define SHADER_NAME vert_default
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 4) in vec2 a_uv;
layout(std140) uniform ObjectUniforms { vec4 scales; mat4 model; vec4 size_aspect; };
layout(std140) uniform FrameUniforms { mat4 view; mat4 view_inverse; mat4 projection; };
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_world;
void main() {
  v_world = model * vec4(a_position * scales.xyz, 1.0);
  v_normal = mat3(model) * a_normal;
  v_uv = a_uv;
  gl_Position = projection * view * v_world;
}
