// The gloss: inside the gloss shape a soft sheen and, brighter, the lips' bright fine detail,
// weaker as the face turns away.
void main() {
  float detail = max(texture2D(u_highpassTexture, st).g - 0.5, 0.0) * v_weight;
  float turn = 1.0 - clamp(abs(u_yawAngle) / u_clampLinearMaxYaw, 0.0, 1.0);
  float sheen = 0.35 + pow(detail, u_lipGlossSpecPowFactor);
  float g = texture2D(u_lipColortexture, st).r * sheen * u_lipGlossSpecFactor * turn;
  gl_FragColor = vec4(vec3(clamp(g, 0.0, 1.0)), 1.0);
}
