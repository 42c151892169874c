// Face-shape preset "wanghong": large eyes and a narrow, pointed chin. A warp snippet: for each output position st
// it gives the position the frame is read from. The eyes are enlarged around their centres
// (myparameter1), the cheeks and the jaw pulled towards the nose and the chin (myparameter2),
// all by myparameter. Distances are measured in frame heights (x scaled by the aspect).
vec2 aspect_wanghong() { return vec2(xy_a.x / xy_a.y, 1.0); }
vec2 magnify_wanghong(vec2 st, vec2 centre, float radius, float amount) {
  float r = length((st - centre) * aspect_wanghong()) / radius;
  if (r >= 1.0) return st;
  return centre + (st - centre) * (1.0 - amount * (1.0 - r * r));
}
vec2 pull_wanghong(vec2 st, vec2 from, vec2 to, float radius, float amount) {
  vec2 d = (st - from) * aspect_wanghong();
  float w = max(0.0, 1.0 - dot(d, d) / (radius * radius));
  return st - (to - from) * (w * w * amount);
}
vec2 shader_main_wanghong(vec2 st) {
  float eyes = length((p_eyea - p_eyeb) * aspect_wanghong());
  float eye = clamp(myparameter1, 0.0, 1.0) * myparameter * 0.34;
  float cheek = clamp(myparameter2, 0.0, 1.0) * myparameter * 0.30;
  float chin = clamp(myparameter2, 0.0, 1.0) * myparameter * 0.30;
  vec2 q = magnify_wanghong(st, p_eyea, 0.55 * eyes, eye);
  q = magnify_wanghong(q, p_eyeb, 0.55 * eyes, eye);
  q = pull_wanghong(q, p_faceleft, p_nose, 0.9 * eyes, cheek);
  q = pull_wanghong(q, p_faceright, p_nose, 0.9 * eyes, cheek);
  q = pull_wanghong(q, p_faceleft_d, p_nose, 0.8 * eyes, cheek);
  q = pull_wanghong(q, p_faceright_d, p_nose, 0.8 * eyes, cheek);
  q = pull_wanghong(q, p_chinleft_u, p_chin, 0.6 * eyes, chin);
  q = pull_wanghong(q, p_chinright_u, p_chin, 0.6 * eyes, chin);
  q = pull_wanghong(q, p_chinleft, p_chin, 0.5 * eyes, chin);
  return pull_wanghong(q, p_chinright, p_chin, 0.5 * eyes, chin);
}
