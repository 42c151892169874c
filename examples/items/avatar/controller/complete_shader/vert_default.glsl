#version 330
// The example's mesh shaders: light 0 of the scene on the base colour, halved in its shadow.
// A skinned mesh (USE_SKELETON: the bone count) blends up to four bones' delta matrices, whose
// three rows each bone's block holds. The library's frames keep the image's top row first, so y
// is turned over to draw the scene upright in them (the shadow look-up turns it the same way).
#define SHADER_NAME vert_default
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 4) in vec2 a_uv;
layout(std140) uniform ObjectUniforms { vec4 scales; mat4 model; vec4 size_aspect; };
layout(std140) uniform FrameUniforms { mat4 view; mat4 view_inverse; mat4 projection; };
#ifdef USE_SKELETON
layout(location = 6) in vec4 a_bone_index;
layout(location = 7) in vec4 a_bone_weight;
layout(std140) uniform BonesUniforms { vec4 bone_count; vec4 bone_rows[3 * USE_SKELETON]; };
mat4 SkinMatrix() {
  mat4 m = mat4(0.0);
  for (int i = 0; i < 4; ++i) {
    int b = 3 * int(a_bone_index[i] + 0.5);
    m += a_bone_weight[i] * transpose(mat4(bone_rows[b], bone_rows[b + 1], bone_rows[b + 2], vec4(0.0, 0.0, 0.0, 1.0)));
  }
  return m;
}
#endif
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_world;
void main() {
  vec4 position = vec4(a_position * scales.xyz, 1.0);
  vec3 normal = a_normal;
#ifdef USE_SKELETON
  mat4 skin = SkinMatrix();
  position = skin * position;
  normal = mat3(skin) * normal;
#endif
  v_world = model * position;
  v_normal = mat3(model) * normal;
  v_uv = a_uv;
  gl_Position = projection * view * v_world;
  gl_Position.y = -gl_Position.y;
}
