// Landmark face shape when the frame's grid is warped on the CPU: the grid already moves the
// face, so the snippet reads every position where it is.
vec2 shader_main_shader_now(vec2 st) { return st; }
