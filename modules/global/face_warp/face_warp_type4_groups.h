// Internals of warp programme 4: the landmark-derived frame, the call list of one group, and
// the group builders. A group is built completely, checked, and only then run, so a group
// that a degenerate face would make divide by zero is skipped as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "modules/global/face_warp/face_warp.h"

namespace kelo::face_warp {

// Derived points stored after the 75 landmarks.
enum Pt : uint8_t {
  kN = 75,  // mid(36, 42)
  kQ,       // mid(35, 43)
  kC7,      // P64 + 0.7·(P7 − P64)
  kC5,      // P64 + 0.5·(P7 − P64)
  kM3_4,
  kM10_11,
  kM4_5,
  kM9_10,
  kM35_36,
  kM42_43,
  kP1q,   // 0.75·P1 + 0.25·P0
  kP13q,  // 0.75·P13 + 0.25·P14
  kT1,    // temple points of the narrow-face group
  kT2,
  kPointCount
};

struct Type4Frame {
  glm::vec2 P[kPointCount];
  float S = 0.f;   // standard length
  float E = 0.f;   // 1.5·|Q − P39|
  glm::vec2 E1{0.f}, E2{0.f};
  float rA = 0.f, rB = 0.f, sym = 0.f;
  bool turn_ok = false;  // the turn ratios have non-zero denominators
  bool chin_ok = false;  // P7 and P64 differ
};

float Len(glm::vec2 v);
glm::vec2 Mid(const Type4Frame& f, int a, int b);

struct WarpCall {
  enum class Kind : uint8_t {
    Stretch,
    Enlarge,
    StretchSmooth,
    Stretch3,
    EnlargeOval,
    NarrowOval,
    StretchOval,
    StretchCircle,
    RotateBox
  };
  Kind kind;
  glm::vec2 c, t;  // t: target; the direction of StretchOval; the band point of Stretch3
  glm::vec3 line;
  float r, k, ra, rb, m, alpha;
  float b1, b2, slope, wb;
};

// Scalar arguments arrive in double (factors of S, strengths and table constants are
// evaluated in double) and are rounded to single precision once, when the call is stored.
class WarpGroup {
 public:
  void Require(bool ok) { ok_ = ok_ && ok; }

  // A stretch-table row: the content at c moves by k·D, fading out at radius r.
  void Stretch(glm::vec2 c, glm::vec2 d, double k, double r);
  void Enlarge(glm::vec2 c, double r, double k);
  void Smooth(glm::vec2 c, glm::vec2 t, double k, double r);
  // The band's perpendicular passes through c, as in every use.
  void Stretch3(glm::vec2 c, glm::vec2 t, double r, float b1, float b2, float slope, double wb);
  void EnlargeOval(double ra, double rb, glm::vec2 c, double r, double k, glm::vec3 line, float m);
  void NarrowOval(double ra, double rb, glm::vec2 c, double r, double k, glm::vec3 line, float m);
  void StretchOval(double ra, double rb, glm::vec2 c, double r, double k, glm::vec3 line, float m, glm::vec2 dir);
  void Circle(glm::vec3 line, double ra, double rb, glm::vec2 c, glm::vec2 t, double k, float m);
  void Rotate(glm::vec2 c, glm::vec3 line, double ra, double rb, double alpha);

  // Runs every call in order when all of them are usable; false when the group was skipped.
  bool Run(const FaceWarp& fw, WarpGrid& grid, int n) const;

 private:
  WarpCall& Add(WarpCall::Kind kind);

  static constexpr int kMaxCalls = 24;
  std::array<WarpCall, kMaxCalls> calls_;
  int count_ = 0;
  bool ok_ = true;
};

// A table row of the simple groups: point c moves towards point `to` (D = P[to] − P[c]) with
// factor k, radius r in units of the group's base length, and an optional side weight.
struct Row {
  enum class Form : uint8_t { Stretch, Smooth };
  enum class Side : uint8_t { None, A, B };
  uint8_t c, to;
  double k, r;
  Form form = Form::Stretch;
  Side side = Side::None;
};

// Adds each row with k·strength·(side weight) and r·base.
void AddRows(WarpGroup& g, const Type4Frame& f, std::span<const Row> rows, double strength, double base,
             double weight_a = 1.0, double weight_b = 1.0);

using GroupBuilder = void (*)(FaceWarp& fw, const Type4Frame& f, float v, WarpGroup& g);

// Groups 1 to 14: eyes, nose, mouth and the features around them.
void GroupEye(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupEyeV2(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupEyeCircle(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupNose(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupNoseV2(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupMouth(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupMouthV2(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupEyeHeight(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupPhiltrum(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupLongNose(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupEyeSpace(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupSmile(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupEyeRotate(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupCanthus(FaceWarp&, const Type4Frame&, float, WarpGroup&);

// Groups 15 to 25: face-contour shapes.
void GroupFace(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceV2(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceV(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceLong(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceCircle(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceNarrow(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceNarrowV2(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceSmall(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceShort(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceSmallV2(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupFaceOval(FaceWarp&, const Type4Frame&, float, WarpGroup&);

// Groups 26 to 32: chin, forehead, lips, cheekbones, lower jaw.
void GroupChin(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupChinV2(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupForehead(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupForeheadV2(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupLipThick(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupCheekbones(FaceWarp&, const Type4Frame&, float, WarpGroup&);
void GroupLowerJaw(FaceWarp&, const Type4Frame&, float, WarpGroup&);

}  // namespace kelo::face_warp
