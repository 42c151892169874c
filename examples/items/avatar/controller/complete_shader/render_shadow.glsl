// The example's shadow-map view: the first map's depth over the frame, the nearer to the light the
// brighter, so what casts a shadow stands out and a map where nothing does is black.
uniform sampler2D tex_color;
varying vec2 uv;
void main() { gl_FragColor = vec4(vec3(1.0 - texture2D(tex_color, uv).r), 1.0); }
