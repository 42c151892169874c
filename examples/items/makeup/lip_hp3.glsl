// The gloss: the bright fine detail inside the gloss shape, weaker as the face turns away.
void main() {
  float detail = max(texture2D(u_highpassTexture, st).g - 0.5, 0.0) * v_weight;
  float turn = 1.0 - clamp(abs(u_yawAngle) / u_clampLinearMaxYaw, 0.0, 1.0);
  float g = texture2D(u_lipColortexture, st).r * pow(detail, u_lipGlossSpecPowFactor) * u_lipGlossSpecFactor * turn;
  gl_FragColor = vec4(vec3(clamp(g, 0.0, 1.0)), 1.0);
}
