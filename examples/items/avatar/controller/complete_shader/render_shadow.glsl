// The example's shadow-map view: the first map's depth as grey over the frame.
uniform sampler2D tex_color;
varying vec2 uv;
void main() { gl_FragColor = vec4(vec3(texture2D(tex_color, uv).r), 1.0); }
