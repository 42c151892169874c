#version 330
// The base colour as it is, unlit. make_files.py writes it under the other mesh shader names
// too, for the kinds of mesh this package does not draw.
#define SHADER_NAME frag_body
uniform sampler2D tex_base_color;
in vec2 v_uv;
out vec4 color;
void main() { color = vec4(texture(tex_base_color, v_uv).rgb, 1.0); }
