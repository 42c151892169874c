// Eye-bag and fold removal, downscale pass: the frame, read once per texel of the smaller target.
void main() { gl_FragColor = texture2D(tex, vUV); }
