// Coloured pupils: the pupil texture inside the eye's opening mask.
void main() {
  vec4 s = texture2D(tex, stf);
  vec4 p = texture2D(tex_makeup, uv);
  float a = clamp(p.a * texture2D(tex_eye_mask, uv).r * makeup_intensity, 0.0, 1.0);
  vec3 c = use_color > 0.5 ? color.rgb * dot(p.rgb, vec3(0.333)) : p.rgb;
  gl_FragColor = vec4(mix(s.rgb, c, a), 1.0);
}
