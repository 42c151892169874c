// A reference of the warp arithmetic written from the formulas in double precision, so the
// programmes can be checked against values the test computes on its own.
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kelo::test::ref {

using D2 = glm::dvec2;
using D3 = glm::dvec3;
using Grid = std::vector<D2>;

double Len(D2 v);
D3 Line(D2 p1, D2 p2);
D2 Foot(D2 p, D3 l);

D2 Stretch(D2 p, D2 c, D2 t, double r);
D2 Enlarge(D2 p, D2 c, double r, double k);
D2 EnlargeOval(D2 p, double ra, double rb, D2 c, double r, double k, D3 l, double m);
D2 NarrowOval(D2 p, double ra, double rb, D2 c, double r, double k, D3 l, double m);
D2 StretchOval(D2 p, double ra, double rb, D2 c, double k, D3 l, double m, D2 v);
D2 StretchCircle(D2 p, D3 l, double ra, double rb, D2 c, D2 t, double k, double m);
D2 RotateBox(D2 p, D2 c, D3 l, double ra, double rb, double alpha);

// Grid forms on a grid of n cells a side whose points are scaled by dims.
struct GridForms {
  int n;
  D2 dims;
  void Stretch(Grid& g, D2 c, D2 t, double r) const;
  void Enlarge(Grid& g, D2 c, double r, double k) const;
  void Smooth(Grid& g, D2 c, D2 t, double k, double r) const;
  void Stretch3(Grid& g, D2 c, D2 t, double r, double b1, double b2, double slope, double wb, D2 point) const;
  void EnlargeOval(Grid& g, double ra, double rb, D2 c, double r, double k, D3 l, double m) const;
  void NarrowOval(Grid& g, double ra, double rb, D2 c, double r, double k, D3 l, double m) const;
  void StretchOval(Grid& g, double ra, double rb, D2 c, double r, double k, D3 l, double m, D2 v) const;
  void Circle(Grid& g, D3 l, double ra, double rb, D2 c, D2 t, double k, double m) const;
  void Rotate(Grid& g, D2 c, D3 l, double ra, double rb, double alpha) const;
};

Grid FromFloat(const std::vector<glm::vec2>& g);
std::vector<glm::vec2> ToFloat(const Grid& g);

}  // namespace kelo::test::ref
