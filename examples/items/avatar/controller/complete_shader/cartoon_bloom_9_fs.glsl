// The four blurred levels merged with their weights.
uniform sampler2D tex_color_0;
uniform sampler2D tex_color_1;
uniform sampler2D tex_color_2;
uniform sampler2D tex_color_3;
uniform vec2 texelsize;
uniform vec4 coeff;
varying vec2 uv;
void main() {
  vec3 c = texture2D(tex_color_0, uv).rgb * coeff.x + texture2D(tex_color_1, uv).rgb * coeff.y +
           texture2D(tex_color_2, uv).rgb * coeff.z + texture2D(tex_color_3, uv).rgb * coeff.w;
  gl_FragColor = vec4(c, 1.0);
}
