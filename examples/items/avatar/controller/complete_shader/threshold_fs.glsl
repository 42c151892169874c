// What of the frame is brighter than the bloom threshold.
uniform sampler2D tex_color;
uniform float threshold;
varying vec2 uv;
void main() { gl_FragColor = vec4(max(texture2D(tex_color, uv).rgb - vec3(threshold), 0.0), 1.0); }
