// The lips of the frame into the lip crop.
void main() { gl_FragColor = texture2D(tex_origin, aabb_xy + st1 * aabb_wh); }
