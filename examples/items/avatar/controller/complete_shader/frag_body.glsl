#version 330
// The example's mesh shaders: light 0 of the scene on the base colour, halved in its shadow.
#define SHADER_NAME frag_body
#pragma shader_feature SF_USE_SHADOW
#pragma shader_feature SF_USE_POSTPROCESSING
struct LightBlock {
  vec4 color; vec4 right; vec4 up; vec4 direction; vec4 position; vec4 attenuation; vec4 size; vec4 spot;
  mat4 view_projection; vec4 mask_channel; vec4 flags;
};
layout(std140) uniform LightsUniforms {
  float env_intensity; float env_rotation; float env_scale;
  vec4 sh[9]; vec4 shadow_params; float shadow_size; float shadow_inv_size; vec2 unused;
  LightBlock lights[3];
};
uniform sampler2D tex_base_color;
uniform sampler2DShadow tex_shadowmap;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_world;
out vec4 color;
void main() {
  float shadow = 1.0;
#ifdef SF_USE_SHADOW
  vec4 p = lights[0].view_projection * v_world;
  vec3 s = vec3(p.x, -p.y, p.z) / p.w * 0.5 + 0.5;  // the shadow map is drawn turned over too
  shadow = mix(0.5, 1.0, texture(tex_shadowmap, vec3(s.xy, s.z - 0.01)));
#endif
  float lit = max(dot(normalize(v_normal), -lights[0].direction.xyz), 0.0);
  color = vec4(texture(tex_base_color, v_uv).rgb * lights[0].color.rgb * lit * shadow, 1.0);
#ifdef USE_POSTPROCESSING
  // Drawn into the HDR target: linear colour, which the tone map encodes for the screen again.
  color.rgb = pow(color.rgb, vec3(2.2));
#endif
}
