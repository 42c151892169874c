#version 330
// The behaviour example's flat colours: the base colour, or, where the draw call is recoloured,
// the colour its source gives (hue, saturation and value).
#define SHADER_NAME frag_default
#pragma shader_feature enable_change_color
uniform sampler2D tex_base_color;
layout(std140) uniform DrawParams { vec4 uv_scale_offset; vec4 change_color_hsvi; };
in vec2 v_uv;
out vec4 color;

vec3 HsvToRgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

void main() {
  vec3 base = texture(tex_base_color, v_uv).rgb;
#ifdef enable_change_color
  color = vec4(HsvToRgb(change_color_hsvi.xyz), 1.0);
#else
  color = vec4(base, 1.0);
#endif
}
