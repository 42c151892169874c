void main(){ stf = Ps.xy; uv = UV; lar = Ps.z; gl_Position = vec4(Ps.xy * 2.0 - 1.0, 0.0, 1.0); }
