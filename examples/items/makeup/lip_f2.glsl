// The gloss shape: the gloss template over the lip mesh.
void main() { gl_FragColor = texture2D(tex_gloss, st2); }
