#version 330
uniform sampler2D tex_color;
in vec2 uv;
out vec4 colour;
void main() {
  colour = texture(tex_color, uv);
#ifdef USE_POSTPROCESSING
  // Drawn into the HDR target: linear colour, which the frame's copy encodes for the screen again.
  colour.rgb = pow(colour.rgb, vec3(2.2));
#endif
}
