// Landmark face shape, first form, when the frame's grid is warped on the CPU: the grid already
// moves the face, so the snippet reads every position where it is.
vec2 shader_main_face_warp2(vec2 st) { return st; }
