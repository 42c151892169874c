#version 330
// Skins each vertex by its bones (a package with a bone map turns USE_SKELETON on), then places it
// by the instance's model matrix and the scene's camera. The library's frames keep the image's top
// row first, so y is turned over to draw the scene upright in them.
#define SHADER_NAME vert_default
#pragma shader_feature USE_SKELETON
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec2 a_uv;
layout(std140) uniform ObjectUniforms { vec4 scales; mat4 model; vec4 size_aspect; };
layout(std140) uniform FrameUniforms { mat4 view; mat4 view_inverse; mat4 projection; };
#ifdef USE_SKELETON
layout(location = 6) in vec4 a_bone_index;
layout(location = 7) in vec4 a_bone_weight;
layout(std140) uniform BonesUniforms { vec4 bone_count; vec4 bone_rows[3 * 75]; };
#endif
out vec2 v_uv;
void main() {
  vec4 position = vec4(a_position * scales.xyz, 1.0);
#ifdef USE_SKELETON
  vec4 skinned = vec4(0.0);
  for (int i = 0; i < 4; ++i) {
    int b = 3 * int(a_bone_index[i] + 0.5);
    skinned += a_bone_weight[i] * vec4(dot(bone_rows[b], position), dot(bone_rows[b + 1], position),
                                       dot(bone_rows[b + 2], position), 1.0);
  }
  position = vec4(skinned.xyz, 1.0);
#endif
  v_uv = a_uv;
  gl_Position = projection * view * model * position;
  gl_Position.y = -gl_Position.y;
}
