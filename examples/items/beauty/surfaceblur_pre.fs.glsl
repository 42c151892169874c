// Surface pre-blur, edge-preserving: samples along eight directions (arrfloat4_sampleDirs, each
// vec4 an axis and a diagonal), the axes at the first length (sampleLens.x), the diagonals at the
// third (.z), enough for the small copy the later passes start from; each weighted by how close
// its brightness is to the centre's; the larger yFactor, the sharper edges stay.
varying vec2 st;
// part: surface_sample add_surface_sample
void add_surface_sample(vec2 at, float yc, inout vec3 sum, inout float total) {
  vec3 c = texture2D(tex_input, at).rgb;
  float w = exp(-yFactor * abs(dot(c, vec3(0.299, 0.587, 0.114)) - yc));
  sum += c * w;
  total += w;
}
// end of part
void main() {
  vec4 centre = texture2D(tex_input, st);
  float yc = dot(centre.rgb, vec3(0.299, 0.587, 0.114));
  vec3 sum = centre.rgb;
  float total = 1.0;
  for (int i = 0; i < 4; ++i) {
    vec4 d = arrfloat4_sampleDirs[i];
    add_surface_sample(st + d.xy * sampleLens.x, yc, sum, total);
    add_surface_sample(st + d.zw * sampleLens.z, yc, sum, total);
  }
  gl_FragColor = vec4(sum / total, centre.a);
}
