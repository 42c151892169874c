#version 330
// The behaviour example's mesh shader: a skinned mesh (USE_SKELETON)
// takes each vertex's bone's delta rows; a rigid one the placement its bone block carries when
// that is one matrix. The flip-book cell moves the UVs. Every uniform but the samplers is in a
// block, as the library sets them. The library's frames keep the image's top
// row first, so y is turned over to draw the scene upright in them.
#define SHADER_NAME vert_default
#pragma shader_feature USE_SKELETON
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec2 a_uv;
layout(std140) uniform ObjectUniforms { vec4 scales; mat4 model; vec4 size_aspect; };
layout(std140) uniform FrameUniforms { mat4 view; mat4 view_inverse; mat4 projection; };
layout(std140) uniform DrawParams { vec4 uv_scale_offset; vec4 change_color_hsvi; };
#ifdef USE_SKELETON
layout(location = 6) in vec4 a_bone_index;
layout(location = 7) in vec4 a_bone_weight;
layout(std140) uniform BonesUniforms { vec4 bone_count; vec4 bone_rows[3 * 75]; };  // room for the 75 bones uploaded
mat4 Placement() {
  int b = 3 * int(a_bone_index.x + 0.5);
  return transpose(mat4(bone_rows[b], bone_rows[b + 1], bone_rows[b + 2], vec4(0.0, 0.0, 0.0, 1.0)));
}
#else
layout(std140) uniform BonesUniforms { vec4 bone_count; vec4 bone_rows[15]; };
mat4 Placement() {
  return int(bone_count.x + 0.5) == 1 ? mat4(bone_rows[0], bone_rows[1], bone_rows[2], bone_rows[3]) : mat4(1.0);
}
#endif
out vec2 v_uv;
void main() {
  v_uv = uv_scale_offset.x == 0.0 ? a_uv : a_uv * uv_scale_offset.xy + uv_scale_offset.zw;
  gl_Position = projection * view * model * Placement() * vec4(a_position * scales.xyz, 1.0);
  gl_Position.y = -gl_Position.y;
}
