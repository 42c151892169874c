#version 330
// The example's mesh shaders: light 0 of the scene on the base colour (recoloured by the
// instance's colours), halved in its shadow.
#define SHADER_NAME frag_body
#pragma shader_feature SF_USE_SHADOW
#pragma shader_feature SF_USE_POSTPROCESSING
#pragma shader_feature enable_change_color
#pragma shader_feature COLOR_CHANGE_TYPE_RGB
#pragma shader_feature COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT
#pragma shader_feature COLOR_CHANGE_TYPE_HSV_SATURATION_BRIGHT_SHIFT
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
// The instance's colour of the material's "color_from", with its "enable_change_color" on. The
// skin's method (rgb) scales by change_color_hsvi.rgb, the skin colour over the head's average;
// the value-shift methods move hue and saturation by hsv_shift and scale the value by
// change_color_hsvi.w, at most hsv_max.z. A colour never set shifts by nothing and scales by 1.
// The material's own block, uploaded when its values change.
layout(std140) uniform block_fs { vec4 change_color_hsvi; vec4 hsv_shift; vec4 hsv_max; };
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_world;
out vec4 color;
// Hue as a fraction of a turn, saturation, value.
vec3 ToHsv(vec3 c) {
  float high = max(c.r, max(c.g, c.b));
  float d = high - min(c.r, min(c.g, c.b));
  float h = 0.0;
  if (d > 0.0) {
    if (high == c.r) h = mod((c.g - c.b) / d, 6.0);
    else if (high == c.g) h = (c.b - c.r) / d + 2.0;
    else h = (c.r - c.g) / d + 4.0;
  }
  return vec3(h / 6.0, high > 0.0 ? d / high : 0.0, high);
}
vec3 FromHsv(vec3 c) {
  vec3 k = clamp(abs(mod(c.x * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
  return c.z * mix(vec3(1.0), k, c.y);
}
vec3 Recolour(vec3 c) {
#if defined(enable_change_color) && defined(COLOR_CHANGE_TYPE_RGB)
  return c * change_color_hsvi.rgb;
#elif defined(enable_change_color) && (defined(COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT) || defined(COLOR_CHANGE_TYPE_HSV_SATURATION_BRIGHT_SHIFT))
  vec3 hsv = ToHsv(c);
  hsv = vec3(fract(hsv.x + hsv_shift.x), clamp(hsv.y + hsv_shift.y, 0.0, 1.0), min(hsv.z * change_color_hsvi.w, hsv_max.z));
  return FromHsv(hsv);
#else
  return c;
#endif
}
void main() {
  float shadow = 1.0;
#ifdef SF_USE_SHADOW
  vec4 p = lights[0].view_projection * v_world;
  vec3 s = vec3(p.x, -p.y, p.z) / p.w * 0.5 + 0.5;  // the shadow map is drawn turned over too
  shadow = mix(0.5, 1.0, texture(tex_shadowmap, vec3(s.xy, s.z - 0.01)));
#endif
  float lit = max(dot(normalize(v_normal), -lights[0].direction.xyz), 0.0);
  color = vec4(Recolour(texture(tex_base_color, v_uv).rgb) * lights[0].color.rgb * lit * shadow, 1.0);
#ifdef SF_USE_POSTPROCESSING
  // Drawn into the HDR target: linear colour, which the tone map encodes for the screen again.
  color.rgb = pow(color.rgb, vec3(2.2));
#endif
}
