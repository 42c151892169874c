// The lips' fine detail: the crop less its blur.
void main() {
  vec3 d = texture2D(u_inputTexture, st).rgb - texture2D(u_blurTexture, st).rgb;
  gl_FragColor = vec4(vec3(0.5) + d * u_highPassStrength, 1.0);
}
