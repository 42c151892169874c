// Scripts of the makeup lip masks for the tests of what items keep: the lips of a 320 x 320 frame
// as landmarks, and the lip mesh and crop texts a package gives LipMaskInit.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace kelo::test {

constexpr int kLips = 56;  // lip layout 1: landmarks 133 to 188

// A script array of the lips an ellipse about (cx, cy) in a 320 x 320 frame, corners 46 and 52 level.
inline std::string LipLandmarks(double cx, double cy) {
  std::vector<float> xy(478, 5.0f);
  for (int k = 0; k < kLips; ++k) {
    const double a = 2.0 * 3.14159265358979323846 * k / kLips;
    xy[size_t(2 * (133 + k))] = float(cx + 30.0 * std::cos(a));
    xy[size_t(2 * (133 + k) + 1)] = float(cy + 15.0 * std::sin(a));
  }
  xy[2 * 46] = float(cx - 30), xy[2 * 46 + 1] = float(cy), xy[2 * 52] = float(cx + 30), xy[2 * 52 + 1] = float(cy);
  std::string s = "[";
  for (float v : xy) s += std::to_string(v) + ",";
  s.back() = ']';
  return s;
}

// The lip mesh (a fan over the ring), its texture coordinates and the crop's texts: the mask's
// alpha (or `red`) in red, and alpha.
inline std::string LipInit(const std::string& red = "a") {
  std::string fan = "[", uv = "[";
  for (int i = 1; i + 1 < kLips; ++i) fan += "0," + std::to_string(i) + "," + std::to_string(i + 1) + ",";
  fan.back() = ']';
  for (int i = 0; i < kLips + 4; ++i) uv += "0.5,0.5,";
  uv.back() = ']';
  return "Vantelisk.LipMaskInit(" + fan + ", " + uv + ", " + uv +
         ", 'void main(){ st1 = uv1; st2 = uv2; vec2 p = (uv1 - aabb_xy) / aabb_wh;"
         " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }',"
         " 'void main(){ float a = texture2D(tex_mask, st2).a * (1.0 + 0.0 * use_second);"
         " gl_FragColor = vec4(" + red + ", texture2D(tex_origin, st1).g * 0.0, 0.0, a); }');\n";
}
constexpr char kLipExtra[] = "[130, 215, 131, 215, 130, 216, 131, 216]";

}  // namespace kelo::test
