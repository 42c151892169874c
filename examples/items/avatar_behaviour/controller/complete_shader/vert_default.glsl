#version 330
// The behaviour example's mesh shader: skinned draw calls take their bone's rows, rigid ones the
// placement the bone block carries (one matrix); the flip-book cell moves the UVs.
#define SHADER_NAME vert_default
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec2 a_uv;
layout(location = 6) in vec4 a_bone_index;
layout(location = 7) in vec4 a_bone_weight;
layout(std140) uniform ObjectUniforms { vec4 scales; mat4 model; vec4 size_aspect; };
layout(std140) uniform FrameUniforms { mat4 view; mat4 view_inverse; mat4 projection; };
layout(std140) uniform BonesUniforms { vec4 bone_count; vec4 bone_rows[225]; };
uniform vec4 uv_scale_offset;
out vec2 v_uv;

mat4 BoneMatrix(int b) {
  return transpose(mat4(bone_rows[3 * b], bone_rows[3 * b + 1], bone_rows[3 * b + 2], vec4(0.0, 0.0, 0.0, 1.0)));
}

void main() {
  vec4 p = vec4(a_position * scales.xyz, 1.0);
  int count = int(bone_count.x + 0.5);
  if (count == 1) {
    p = mat4(bone_rows[0], bone_rows[1], bone_rows[2], bone_rows[3]) * p;
  } else if (count > 1 && count != 3 && count != 5) {
    p = BoneMatrix(int(a_bone_index.x + 0.5)) * p * a_bone_weight.x;
  }
  v_uv = uv_scale_offset.x == 0.0 ? a_uv : a_uv * uv_scale_offset.xy + uv_scale_offset.zw;
  gl_Position = projection * view * model * p;
}
