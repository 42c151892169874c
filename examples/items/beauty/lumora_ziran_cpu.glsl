// Face-shape preset "ziran" when the frame's grid is warped on the CPU: the grid already
// moves the face, so the snippet reads every position where it is.
vec2 shader_main_ziran(vec2 st) { return st; }
