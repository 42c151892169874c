#version 330
// The example's background: its image over the quad the renderer places.
layout(location = 0) in vec2 position;
uniform block_vs { vec4 offset; vec4 size; vec4 uv_transform; };
out vec2 uv;
void main() {
  uv = (position * 0.5 + 0.5) * uv_transform.xy + uv_transform.zw;
  gl_Position = vec4(position * size.xy + offset.xy, 0.0, 1.0);
}
