// The occlusion mask of the mouth or the face into the frame's occlusion target.
void main() { gl_FragColor = vec4(vec3(texture2D(tex_mouthoccu, stf).r), 1.0); }
