// The mean of four taps on the diagonals, half a texel and the sample offset away.
uniform sampler2D tex_color;
uniform vec2 texel_half_size;
uniform float is_down_sample;
uniform float sample_offset;
varying vec2 uv;
void main() {
  vec2 o = texel_half_size * (1.0 + sample_offset);
  vec3 c = texture2D(tex_color, uv + o).rgb + texture2D(tex_color, uv - o).rgb +
           texture2D(tex_color, uv + vec2(o.x, -o.y)).rgb + texture2D(tex_color, uv + vec2(-o.x, o.y)).rgb;
  gl_FragColor = vec4(c * 0.25, 1.0);
}
