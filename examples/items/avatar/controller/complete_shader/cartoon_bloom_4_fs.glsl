// Half size: the mean of each 2x2 block of the input (texelsize is the input's).
uniform sampler2D tex_color;
uniform vec2 texelsize;
varying vec2 uv;
void main() {
  vec2 o = texelsize * 0.5;
  gl_FragColor = 0.25 * (texture2D(tex_color, uv + o) + texture2D(tex_color, uv - o) +
                         texture2D(tex_color, uv + vec2(o.x, -o.y)) + texture2D(tex_color, uv + vec2(-o.x, o.y)));
}
