void main(){ stf = Ps; uv = UV; gl_Position = vec4(Ps * 2.0 - 1.0, 0.0, 1.0); }
