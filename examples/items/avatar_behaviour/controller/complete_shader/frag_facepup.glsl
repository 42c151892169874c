#version 330
#define SHADER_NAME frag_facepup
// Read by the controller; the meshes here draw with frag_default. It gives the base colour as it is.
uniform sampler2D tex_base_color;
in vec2 v_uv; out vec4 color; void main() { color = texture(tex_base_color, v_uv); }
