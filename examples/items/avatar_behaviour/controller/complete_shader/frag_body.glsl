#version 330
// The behaviour example's flat colours: the base colour, or the recolour the draw call's colour
// source gives (hue, saturation, value and intensity).
#define SHADER_NAME frag_body
uniform sampler2D tex_base_color;
uniform vec4 change_color_hsvi;
in vec2 v_uv;
out vec4 color;

vec3 HsvToRgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

void main() {
  vec3 base = texture(tex_base_color, v_uv).rgb;
  color = vec4(change_color_hsvi.w > 0.0 ? HsvToRgb(change_color_hsvi.xyz) : base, 1.0);
}
