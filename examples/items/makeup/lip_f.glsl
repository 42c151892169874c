void main(){ gl_FragColor = texture2D(tex_mask, st2); }
