// The gloss merged over the lip mask.
void main() { gl_FragColor = texture2D(tex_mask, st2); }
