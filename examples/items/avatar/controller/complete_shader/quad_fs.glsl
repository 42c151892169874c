uniform sampler2D tex_color;
varying vec2 uv;
void main() { gl_FragColor = texture2D(tex_color, uv); }
