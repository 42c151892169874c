void main(){ st1 = (uv1 - aabb_xy) / aabb_wh; st2 = uv2; gl_Position = vec4(st1 * 2.0 - 1.0, 0.0, 1.0); }
