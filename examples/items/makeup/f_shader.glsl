// The brow warp's redraw: the frame read at the warped position.
void main() { gl_FragColor = texture2D(tex, stf); }
