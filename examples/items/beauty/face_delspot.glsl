// Spot removal: where the region mask is set, the frame takes the AI's spot-free face image. A
// frame position goes to the AI image through the input orientation (flips, rotation) and the
// model matrix; the change is the difference of the AI output and input images, by strength.
varying vec2 texc;
void main() {
  vec4 frame = texture2D(tex_origin, texc);
  vec2 p = (texc - 0.5) * vec2(flip_x, flip_y);
  p = vec2(cosAngle * p.x - sinAngle * p.y, sinAngle * p.x + cosAngle * p.y) + 0.5;
  vec2 ai = (model_matrix * vec4(p * vec2(width_rot, height_rot), 0.0, 1.0)).xy / out_wh;
  vec3 change = texture2D(tex_out, ai).rgb - texture2D(tex_in, ai).rgb;
  float m = texture2D(tex_mask, texc).r * sharpness_s_face_delspot_shader;
#ifdef DEBUG_MASK
  gl_FragColor = vec4(vec3(m), 1.0);
#else
  gl_FragColor = vec4(clamp(frame.rgb + change * m, 0.0, 1.0), frame.a) + 0.0 * in_wh.x;
#endif
}
