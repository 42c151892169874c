// Eye-bag and fold removal, second version, one blur direction: an eleven-tap Gaussian. With
// type 1 each tap counts by how close it is to the centre's colour (an edge-keeping blur), and the
// fold/pouch mask (tex_mask, half the frame) lets it act only in its regions.
float tap_v2(vec4 c, vec4 centre, float edge) {
  return edge > 0.5 ? exp(-24.0 * length(c.rgb - centre.rgb)) : 1.0;
}
void main() {
  vec4 centre = texture2D(tex, vUV);
  float region = type > 0.5 ? texture2D(tex_mask, vUV).r : 1.0;
  vec4 taps[10];
  taps[0] = texture2D(tex, textureShift_1.xy); taps[1] = texture2D(tex, textureShift_1.zw);
  taps[2] = texture2D(tex, textureShift_3.xy); taps[3] = texture2D(tex, textureShift_3.zw);
  taps[4] = texture2D(tex, textureShift_4.xy); taps[5] = texture2D(tex, textureShift_4.zw);
  taps[6] = texture2D(tex, textureShift_5.xy); taps[7] = texture2D(tex, textureShift_5.zw);
  taps[8] = texture2D(tex, textureShift_6.xy); taps[9] = texture2D(tex, textureShift_6.zw);
  float weights[5];
  weights[0] = 0.1760; weights[1] = 0.1210; weights[2] = 0.0650; weights[3] = 0.0280; weights[4] = 0.0090;
  vec4 sum = centre * 0.1990;
  float total = 0.1990;
  for (int i = 0; i < 10; ++i) {
    float w = weights[i / 2] * tap_v2(taps[i], centre, type);
    sum += taps[i] * w;
    total += w;
  }
  gl_FragColor = mix(centre, sum / total, region);
}
