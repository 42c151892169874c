// The drag tool: handles moved in face units, the moving-least-squares solve that bends the
// grid's sampling coordinates, and the two further deformations (rigid and similarity in device
// coordinates) that no tool uses.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/kelo_context.h"
#include "modules/face_editor/face_editor.h"

namespace {

// Turns drag requests into the grid's sampling coordinates. The preSet calls store a request and
// select the tool; setDragInfo takes one into per-point arrays, and updateVOD leads to updateDrag,
// which converts the offsets to device units. From there the steps feed each other through
// members: reConstuctPoints pairs sources mls_p with targets mls_q, reCalCoordinate measures them
// along the face's sides, and the solve writes and uploads grid_points. Each step reads what the
// one before it left, so their order is fixed.
constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
constexpr glm::vec4 kRed{1.f, 0.f, 0.f, 1.f};
// Replaces 1 / D for an anchor at distance 0, where the division would give infinity and the
// centroids NaN.
constexpr float kZeroDistanceWeight = 2147483648.f;

// A slope over so small an x difference would be huge or infinite, so LineDistance measures such
// lines by x alone.
bool Upright(glm::vec2 a, glm::vec2 b) { return std::fabs(double(a.x - b.x)) <= 0.01; }

// Distance of p from the line through a and b; signed by the side of p when `signed_side`.
float LineDistance(glm::vec2 a, glm::vec2 b, glm::vec2 p, bool signed_side) {
  // Positive means right of an upright line but above a sloped one, so the sign of one side can
  // change as a line tilts. reCalCoordinate can bear this: one call uses the same line for every
  // point, and the solves read only distances between the results, which a mirrored axis leaves
  // equal. With a = (0, 0), b = (1, 0) and p = (0.5, 0.3) the slope is 0 and the signed result
  // 0.3.
  if (Upright(a, b)) {
    const float d = std::fabs(p.x - a.x);
    return signed_side && p.x < a.x ? -d : d;
  }
  const float k = (a.y - b.y) / (a.x - b.x);
  const float num = k * p.x + (a.y - a.x * k) - p.y;
  const double d = std::fabs(double(num) / std::sqrt(double(k) * k + 1.0));
  const bool above = p.y > k * p.x + (a.y - a.x * k);
  return static_cast<float>(signed_side && !above ? -d : d);
}

bool Contains(const std::vector<int>& ids, int k) { return std::find(ids.begin(), ids.end(), k) != ids.end(); }

// Weights each anchor by the inverse square of its frame-space distance from `at` (a huge weight
// where they meet) and gives the weighted centroids of the source and target anchors.
std::pair<glm::vec2, glm::vec2> InverseSquareCentroids(const std::vector<glm::vec2>& frame_anchors, glm::vec2 at,
                                                       const std::vector<glm::vec2>& p,
                                                       const std::vector<glm::vec2>& q, std::vector<float>& weights) {
  weights.resize(p.size());
  float sw = 0.f;
  glm::vec2 swp(0.f), swq(0.f);
  for (size_t j = 0; j < p.size(); ++j) {
    // Distances are taken in the face frame while the centroids sum p and q, so index j must mean
    // the same anchor in all three lists.
    const float r = glm::length(frame_anchors[j] - at);
    const float D = r * r;
    const float w = D != 0.f ? 1.f / D : kZeroDistanceWeight;
    weights[j] = w;
    sw += w;
    swp += w * p[j];
    swq += w * q[j];
  }
  return {swp / sw, swq / sw};
}

}  // namespace

void VEZedovav::preSetDragInfo(std::vector<glm::vec2>& drags, std::vector<int>& flags) {
  tool_mode = 0;
  // What setDragInfo would cut is not kept.
  pre_drag_points.assign(drags.begin(), drags.begin() + std::min<size_t>(drags.size(), kControlPoints));
  pre_drag_flags.assign(flags.begin(), flags.begin() + std::min<size_t>(flags.size(), kControlPoints));
}

void VEZedovav::preSetDragInfoObject(std::vector<float> values, std::vector<int> flags) {
  std::vector<glm::vec2> drags;
  // Takes the values in pairs and drops an odd last one: five values give two drags.
  for (size_t k = 0; k + 1 < values.size(); k += 2) drags.emplace_back(values[k], values[k + 1]);
  preSetDragInfo(drags, flags);
}

// A request is one drag vector and one flag per control point; shorter lists count the missing
// entries as 0, longer ones are cut.
void VEZedovav::setDragInfo(std::vector<glm::vec2>& drags, std::vector<int>& flags) {
  // Without control points there is nothing to size the arrays by, and the tool mode stays as it
  // was.
  if (control_points.empty()) return;
  tool_mode = 0;
  const size_t n = control_points.size();
  drag_offsets.assign(n, glm::vec2(0.f));
  // Negated because updateDrag and reConstuctPoints subtract the offset: a drag of 0.1 is stored
  // as -0.1 and moves the point by +0.1 of its scale.
  for (size_t k = 0; k < std::min(n, drags.size()); ++k) drag_offsets[k] = -drags[k];
  point_flags.assign(n, 0);
  std::copy_n(flags.begin(), std::min(n, flags.size()), point_flags.begin());
  point_colors.resize(n);
  for (size_t k = 0; k < n; ++k) point_colors[k] = point_flags[k] == 1 ? kRed : kWhite;
}

void VEZedovav::updateDrag() {
  if (control_points.empty() || face_rect.size() != 4) return;
  const glm::vec2 c0 = face_rect[0], c1 = face_rect[1], c2 = face_rect[2], c3 = face_rect[3];
  const glm::vec2 e1 = c1 - c0, e3 = c3 - c0;
  const float l1 = glm::length(e1), l3 = glm::length(e3);
  // A side of length 0 gets a zero direction, not a division by 0.
  const glm::vec2 u1 = l1 > 0.f ? e1 / l1 : glm::vec2(0.f), u3 = l3 > 0.f ? e3 / l3 : glm::vec2(0.f);
  const float sA = LineDistance(c0, c3, control_points[74], false);
  const float sB = LineDistance(c1, c2, control_points[73], false);
  for (size_t k = 0; k < shown_control_points.size(); ++k) {
    if (point_flags[k] == 0) continue;
    const int id = static_cast<int>(k);
    // A drag of 1 along u1 covers the whole side l1, except in the two id groups, where it covers
    // only the distance from point 74 to side c0-c3 or from point 73 to side c1-c2.
    const float S = Contains(group_a_ids, id) ? sA : Contains(group_b_ids, id) ? sB : l1;
    const glm::vec2 uv = drag_offsets[k];
    const glm::vec2 d = (uv.x * S) * u1 + (uv.y * l3) * u3;
    shown_control_points[k] = control_points[k] - d;
    // Replaces the fraction by its device offset, which reConstuctPoints reads next. A further
    // updateDrag needs a new setDragInfo first, or the offset would be scaled twice.
    drag_offsets[k] = d;
  }
  reConstuctPoints();
  reCalCoordinate();
  VOD_TexCoordinate_transformation();
  for (size_t k = 0; k < control_grid_index.size(); ++k) {
    const int g = control_grid_index[k];
    // Points that are no anchors follow the content at their grid vertex. The grid holds where to
    // sample from, so the move is the reverse of the vertex's change: a vertex at x = 0.3 that
    // samples from 0.2 shows content shifted by +0.1, and the marker moves by +0.1. This must come
    // after the solve, and it also replaces the position set above for flags other than 0 and 1.
    if (point_flags[k] != 1 && g != -1)
      shown_control_points[k] = control_points[k] - (grid_points[size_t(g)] - grid_origin[size_t(g)]);
  }
  UploadMarkers();
  UploadShownPoints();
}

void VEZedovav::updateVOD() {
  if (tool_mode == 1) updateEllipse();
  else if (tool_mode == 0) updateDrag();
}

// The corners of the face rectangle go in as anchors with equal source and target, which hold the
// surroundings back while the flagged points pull. A flagged point with no drag holds its place in
// the same way.
void VEZedovav::reConstuctPoints() {
  mls_p.clear();
  mls_q.clear();
  for (const glm::vec2& c : face_rect) {
    mls_p.push_back(c);
    mls_q.push_back(c);
  }
  for (size_t k = 0; k < control_points.size(); ++k) {
    if (point_flags[k] != 1) continue;
    mls_p.push_back(control_points[k]);
    mls_q.push_back(control_points[k] - drag_offsets[k]);
  }
}

void VEZedovav::reCalCoordinate() {
  frame_p.clear();
  frame_q.clear();
  frame_grid.clear();
  // The frame lists are already empty here, so the size checks in the solves stop them from
  // running on old data.
  if (face_rect.size() != 4) return;
  const glm::vec2 c0 = face_rect[0], c1 = face_rect[1], c3 = face_rect[3];
  const double L1 = glm::length(c1 - c0), L3 = glm::length(c3 - c0);
  const float gx = static_cast<float>(width_nums * 4.0 * 0.5), gy = static_cast<float>(height_nums * 4.0 * 0.5);
  const double M1 = glm::length(glm::vec2((c1 - c0).x * gx, (c1 - c0).y * gy));
  const double M3 = glm::length(glm::vec2((c3 - c0).x * gx, (c3 - c0).y * gy));
  // Gives twice the distance from sides c0-c3 and c0-c1, in the cell units of the solve. A point
  // at the full side length L1 from c0-c3 gets 2 * M1, M1 being that side's length in cells.
  const auto toFrame = [&](glm::vec2 p) {
    const double d1 = LineDistance(c0, c3, p, true);
    const double d2 = LineDistance(c0, c1, p, true);
    return glm::vec2(static_cast<float>(static_cast<float>(2.0 * d1 / L1) * M1),
                     static_cast<float>(static_cast<float>(2.0 * d2 / L3) * M3));
  };
  for (const glm::vec2& p : grid_origin) frame_grid.push_back(toFrame(p));
  for (const glm::vec2& p : mls_p) frame_p.push_back(toFrame(p));
  for (const glm::vec2& p : mls_q) frame_q.push_back(toFrame(p));
}

// Similarity moving least squares in cell space, from each output position back to its source.
// A vertex whose solve degenerates (no spread of anchors, a value that is not finite) keeps its
// own position.
void VEZedovav::VOD_TexCoordinate_transformation() {
  const float cw = static_cast<float>(width_nums) * 4.f, ch = static_cast<float>(height_nums) * 4.f;
  // Maps device x from -1..1 to 0..cw and y, flipped, to 0..ch; fromCell is the inverse. With
  // width_nums 100, x = 0.5 becomes 300 and comes back as 2 * 300 / 400 - 1 = 0.5.
  const auto toCell = [&](glm::vec2 p) { return glm::vec2((p.x + 1.f) * 0.5f * cw, (1.f - p.y) * 0.5f * ch); };
  const float iw = static_cast<float>(4 * width_nums), ih = static_cast<float>(4 * height_nums);
  const auto fromCell = [&](glm::vec2 c) { return glm::vec2(2.f * c.x / iw - 1.f, 1.f - 2.f * c.y / ih); };
  // Stays above 0 even for a ratio of 0 or less, so an anchor right on a vertex cannot cause a
  // division by 0. A larger ratio evens out the weights and spreads a drag more widely.
  const double spread = 500.0 * (ratio > 0.f ? ratio : 0.f) + 1e-5;
  const size_t anchors = mls_p.size();
  if (anchors == 0 || frame_q.size() != anchors || frame_grid.size() != grid_origin.size()) return;
  for (size_t i = 0; i < grid_origin.size(); ++i) {
    weights.resize(anchors);
    const glm::vec2 G = toCell(grid_origin[i]);
    float sw = 0.f;
    glm::vec2 swp(0.f), swq(0.f);
    for (size_t j = 0; j < anchors; ++j) {
      const float r = glm::length(frame_grid[i] - frame_q[j]);
      const float D = r * r;
      // The factor 0.25 undoes the doubled frame coordinates, leaving the squared distance in
      // cells. With ratio 0.2, spread is about 100: an anchor on the vertex weighs 0.01, one ten
      // cells away 0.005.
      const float w = static_cast<float>(1.0 / (0.25 * D + spread));
      weights[j] = w;
      sw += w;
      swp += w * toCell(mls_p[j]);
      swq += w * toCell(mls_q[j]);
    }
    const glm::vec2 Ps = swp / sw, Qs = swq / sw, v = G - Qs;
    glm::vec2 A(0.f);
    float mu = 0.f;
    for (size_t j = 0; j < anchors; ++j) {
      const glm::vec2 ph = toCell(mls_p[j]) - Ps, qh = toCell(mls_q[j]) - Qs;
      const float a = ph.x, b = ph.y, c = qh.x, e = qh.y, w = weights[j];
      // Sums the rotation and scale that carry the targets onto the sources, applied to v. If each
      // ph equals qh, A / mu is v itself and the vertex only shifts by Ps - Qs.
      A.x += w * (v.x * (a * c + b * e) + v.y * (a * e - b * c));
      A.y += w * (v.y * (a * c + b * e) - v.x * (a * e - b * c));
      const double lq = glm::length(qh);
      mu = static_cast<float>(double(mu) + lq * lq * w);
    }
    const glm::vec2 R = Ps + A / mu;
    const bool solved = mu != 0.f && std::isfinite(mu) && std::isfinite(R.x) && std::isfinite(R.y);
    grid_points[i] = solved ? fromCell(R) : grid_origin[i];
  }
  UploadTexcoords();
}

// Maps forwards, from source to target, so the weights use frame_p where the other solves use
// frame_q.
void VEZedovav::VOD_Rigid() {
  const size_t anchors = mls_p.size();
  if (anchors == 0 || frame_p.size() != anchors || frame_grid.size() != grid_origin.size()) return;
  for (size_t i = 0; i < grid_origin.size(); ++i) {
    const glm::vec2 v = grid_origin[i];
    const auto [Ps, Qs] = InverseSquareCentroids(frame_p, frame_grid[i], mls_p, mls_q, weights);
    const glm::vec2 vh = v - Ps;
    glm::vec2 F(0.f);
    for (size_t j = 0; j < anchors; ++j) {
      const glm::vec2 ph = mls_p[j] - Ps, qh = mls_q[j] - Qs;
      const float a = ph.x, b = ph.y, c = qh.x, e = qh.y, w = weights[j];
      F.x += c * w * (a * vh.x + b * vh.y) + e * w * (b * vh.x - a * vh.y);
      F.y += c * w * (a * vh.y - b * vh.x) + e * w * (b * vh.y + a * vh.x);
    }
    const float lf = static_cast<float>(std::sqrt(double(F.x) * F.x + double(F.y) * F.y));
    const float lv = static_cast<float>(std::sqrt(double(vh.x) * vh.x + double(vh.y) * vh.y));
    // Only the direction of F counts: it is rescaled to the length of vh, which permits rotation
    // but no stretching. With no direction the vertex goes to the target centroid.
    glm::vec2 r = lf > 0.f ? F * lv / lf + Qs : Qs;
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) r = v;
    PinToBoundary(i, r);
    grid_points[i] = r;
  }
  UploadTexcoords();
}

// Maps backwards like the drag solve, but in device coordinates and with plain inverse-square
// weights, so each anchor is matched almost exactly.
void VEZedovav::VOD_Tex() {
  const size_t anchors = mls_p.size();
  if (anchors == 0 || frame_q.size() != anchors || frame_grid.size() != grid_origin.size()) return;
  for (size_t i = 0; i < grid_origin.size(); ++i) {
    const glm::vec2 v = grid_origin[i];
    const auto [Ps, Qs] = InverseSquareCentroids(frame_q, frame_grid[i], mls_p, mls_q, weights);
    const glm::vec2 vh = v - Qs;
    glm::vec2 A(0.f);
    float mu = 0.f;
    for (size_t j = 0; j < anchors; ++j) {
      const glm::vec2 ph = mls_p[j] - Ps, qh = mls_q[j] - Qs;
      const float a = ph.x, b = ph.y, c = qh.x, e = qh.y, w = weights[j];
      A.x += w * (vh.x * (a * c + b * e) + vh.y * (a * e - b * c));
      A.y += w * (vh.y * (a * c + b * e) - vh.x * (a * e - b * c));
      const double lq = glm::length(qh);
      mu = static_cast<float>(double(mu) + lq * lq * w);
    }
    glm::vec2 r = Ps + A / mu;
    if (mu == 0.f || !std::isfinite(r.x) || !std::isfinite(r.y)) r = v;
    PinToBoundary(i, r);
    grid_points[i] = r;
  }
  UploadTexcoords();
}

// A border vertex is never mapped inwards across its own border line.
void VEZedovav::PinToBoundary(size_t vertex, glm::vec2& r) const {
  if (!keep_boundary) return;
  const glm::dvec2 v = grid_origin[vertex];
  const double left = boundary[0], top = boundary[1], right = boundary[2], bottom = boundary[3];
  // With left at -1, a vertex on that border mapped to -0.9 returns to -1, while -1.1 stays. A
  // corner vertex is tested on both axes.
  if (std::fabs(v.x - left) < 0.001 && double(r.x) >= left) r.x = static_cast<float>(left);
  if (std::fabs(v.x - right) < 0.001 && double(r.x) <= right) r.x = static_cast<float>(right);
  if (std::fabs(v.y - top) < 0.001 && double(r.y) <= top) r.y = static_cast<float>(top);
  if (std::fabs(v.y - bottom) < 0.001 && double(r.y) >= bottom) r.y = static_cast<float>(bottom);
}

void VEZedovav::UploadTexcoords() {
  texcoord_data_.resize(grid_points.size() * 2);
  for (size_t i = 0; i < grid_points.size(); ++i) {
    // Device -1..1 becomes texture 0..1, so -0.5 gives 0.25; y is not flipped.
    texcoord_data_[2 * i] = (grid_points[i].x + 1.f) * 0.5f;
    texcoord_data_[2 * i + 1] = (grid_points[i].y + 1.f) * 0.5f;
  }
  Upload(texcoord_buffer, static_cast<unsigned int>(texcoord_data_.size() * sizeof(float)), texcoord_data_.data());
}
