// The cartoon bloom's composite: a quad on the near plane, so the depth test keeps every pixel
// the avatar marked.
attribute vec2 position;
varying vec2 uv;
void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, -1.0, 1.0); }
