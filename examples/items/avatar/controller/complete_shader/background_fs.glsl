#version 330
uniform sampler2D tex_color;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(tex_color, uv); }
