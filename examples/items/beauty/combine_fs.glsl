// Eye-bag and fold removal, second version: the four blur levels merged into one smoothed face,
// the strongest blur for the shading of bags and folds, with the fine texture (slight blur
// against the plain copy) put back a little so skin does not look flat.
void main() {
  vec3 slight = texture2D(tex_inputScaledSlight, vUV).rgb;
  vec3 more = texture2D(tex_inputScaledBlurMore, vUV).rgb;
  vec3 blur = texture2D(tex_inputScaledBlur, vUV).rgb;
  vec3 plain = texture2D(tex_inputScaled, vUV).rgb;
  vec3 smoothed = 0.6 * more + 0.4 * blur;
  gl_FragColor = vec4(clamp(smoothed + 0.35 * (slight - plain), 0.0, 1.0), 1.0);
}
