// The ellipse tool: the content inside an ellipse placed on the face, and optionally inside a
// mirror ellipse, is pulled towards or pushed from the centre with a smooth falloff to the rim.
// It works in aspect space (x times the output aspect), where circles are circles on screen.
#include <algorithm>
#include <cmath>

#include "modules/face_editor/face_editor.h"
#include "utils/log.h"

namespace {

// Bends the sampling grid inside an ellipse that is sized and turned with the face.
// preSetEllipseInfo stores a checked request, and SetEllipseInfo turns its values into corner
// rectangles in aspect space. updateEllipse then has changetoEllipse derive centre, axes and angle
// from those corners, rebuild the outline and reset the grid, after which EllipseDeform rewrites
// grid_points once per ellipse. The reset must come before the deformations, and the upload after
// both.
constexpr int kEllipseSegments = 500;

// A zero vector stays zero, so a collapsed face side gives an ellipse without area and no NaN.
glm::vec2 Unit(glm::vec2 v) {
  const float l = glm::length(v);
  return l > 0.f ? v / l : glm::vec2(0.f);
}

glm::vec2 Offset(const std::vector<float>& values) {
  return {values.empty() ? 0.f : values[0], values.size() < 2 ? 0.f : values[1]};
}

}  // namespace

// A centre that is no control point, or a mirror that is neither -1 nor one, is refused and the
// request before it stays.
void VEZedovav::preSetEllipseInfo(int center_id, glm::vec2 center_offset, int mirror_id, glm::vec2 mirror_offset,
                                  float width_scale, float height_scale, int level_x, int level_y, float step,
                                  bool symmetric) {
  const bool centre_ok = center_id >= 0 && center_id < kControlPoints;
  const bool mirror_ok = mirror_id == -1 || (mirror_id >= 0 && mirror_id < kControlPoints);
  if (!centre_ok || !mirror_ok) {
    KLOGE(LOG_MODULE_KELO, "VEZedovav: ellipse on points {} and {} refused (0 to {}, mirror -1 for none)", center_id,
          mirror_id, kControlPoints - 1);
    return;
  }
  // Set only after the check, so a refused request also leaves the current tool selected.
  tool_mode = 1;
  pre_ellipse_center_id = center_id;
  pre_ellipse_center_offset = center_offset;
  pre_ellipse_mirror_id = mirror_id;
  pre_ellipse_mirror_offset = mirror_offset;
  pre_ellipse_width_scale = width_scale;
  pre_ellipse_height_scale = height_scale;
  pre_ellipse_level_x = level_x;
  pre_ellipse_level_y = level_y;
  pre_ellipse_step = step;
  pre_ellipse_symmetric = symmetric;
}

// Missing offset values count as 0.
void VEZedovav::preSetEllipseInfoObject(int center_id, std::vector<float> center_offset, int mirror_id,
                                        std::vector<float> mirror_offset, float width_scale, float height_scale,
                                        int level_x, int level_y, float step, bool symmetric) {
  preSetEllipseInfo(center_id, Offset(center_offset), mirror_id, Offset(mirror_offset), width_scale, height_scale,
                    level_x, level_y, step, symmetric);
}

void VEZedovav::SetEllipseInfo(int center_id, glm::vec2 center_offset, int mirror_id, glm::vec2 mirror_offset,
                               float width_scale, float height_scale, int level_x, int level_y, float step,
                               bool symmetric) {
  if (control_points.empty() || face_frame.size() != 4 || !ValidPoint(center_id)) return;
  tool_mode = 1;
  ellipse_symmetric = symmetric;
  ellipse_level_x = level_x;
  ellipse_level_y = level_y;
  ellipse_step = step;
  // W and H are the face's measures in aspect space; offsets and scales are fractions of them.
  // With W = 0.4 and width_scale 0.5, A has length 0.1 and the ellipse is 0.2 wide.
  const float W = glm::length(Aspect(control_points[73]) - Aspect(control_points[74]));
  const float H = glm::length(Aspect(control_points[7]) - Aspect(control_points[83]));
  const glm::vec2 ex = Unit(face_frame[1] - face_frame[0]);
  const glm::vec2 ey = Unit(face_frame[0] - face_frame[3]);
  const glm::vec2 E = Aspect(control_points[size_t(center_id)]) + (center_offset.x * W) * ex + (center_offset.y * H) * ey;
  const glm::vec2 A = (width_scale * W * 0.5f) * ex;
  const glm::vec2 B = (height_scale * H * 0.5f) * ey;
  // The corner order matters to changetoEllipse: corner 0 to 1 runs along the width, corner 3 to 0
  // along the height.
  ellipse_rect.assign({E - A + B, E + A + B, E + A - B, E - A - B});
  // Cleared first, so a mirror from an earlier request does not outlive one without it.
  ellipse_mirror_rect.clear();
  if (mirror_id != -1 && symmetric && ValidPoint(mirror_id)) {
    const glm::vec2 E2 =
        Aspect(control_points[size_t(mirror_id)]) + (mirror_offset.x * W) * ex + (mirror_offset.y * H) * ey;
    ellipse_mirror_rect.assign({E2 - A + B, E2 + A + B, E2 + A - B, E2 - A - B});
  }
}

void VEZedovav::updateEllipse() {
  if (control_points.empty() || ellipse_rect.size() != 4) return;
  const float angle = changetoEllipse();
  // Level 3 with step 0.1 gives 0.3: sampling offsets near the centre shrink to 0.7 and the
  // content grows. A negative product widens them and draws the content in.
  const float sx = static_cast<float>(ellipse_level_x) * ellipse_step;
  const float sy = static_cast<float>(ellipse_level_y) * ellipse_step;
  updateEllipseTool(sx, sy, angle);
  // Works on the grid the first ellipse has already bent, so the two effects combine where the
  // ellipses overlap.
  if (ellipse_symmetric && !ellipse_mirror_rect.empty()) updateEllipseImageTool(sx, sy, angle);
  UploadTexcoords();
}

float VEZedovav::changetoEllipse() {
  const glm::vec2 c0 = ellipse_rect[0], c1 = ellipse_rect[1], c3 = ellipse_rect[3];
  glm::vec2 u, reference;
  // The turn is measured from the x axis to the width side, or in the other modes from the y axis
  // to the height side. The choice matters when the two sides are not at right angles.
  if (rotate_mode == 0 || rotate_mode == 2) {
    u = Unit(c1 - c0);
    reference = {glm::length(c1 - c0), 0.f};
  } else {
    u = Unit(c0 - c3);
    reference = {0.f, glm::length(c0 - c3)};
  }
  const float denominator = glm::length(reference) * glm::length(u);
  const double cosine = denominator > 0.f ? double(glm::dot(reference, u) / denominator) : 1.0;
  // Rounding can push the cosine just past 1, where acos would return NaN.
  const float phi = static_cast<float>(std::acos(std::clamp(cosine, -1.0, 1.0)));
  // The cross product supplies the sign that acos loses: u = (0, 1) against a reference along x
  // gives +pi/2, u = (0, -1) gives -pi/2.
  const float angle = reference.x * u.y - reference.y * u.x > 0.f ? phi : -phi;

  ellipse_center = (ellipse_rect[0] + ellipse_rect[1] + ellipse_rect[2] + ellipse_rect[3]) / 4.f;
  line_data_.clear();
  for (size_t i = 0; i < ellipse_rect.size(); ++i) {
    for (const glm::vec2& c : {ellipse_rect[i], ellipse_rect[(i + 1) % ellipse_rect.size()]})
      line_data_.insert(line_data_.end(), {c.x / aspect, c.y, 0.f});
  }
  ellipse_axes = {glm::length(c1 - c0) * 0.5f, glm::length(c3 - c0) * 0.5f};
  AppendEllipseOutline(ellipse_center, angle, false);
  if (!ellipse_mirror_rect.empty()) {
    const std::vector<glm::vec2>& m = ellipse_mirror_rect;
    ellipse_mirror_center = (m[0] + m[1] + m[2] + m[3]) / 4.f;
    // Overwrites the axes of the first ellipse, which both deformations read later. This works
    // because SetEllipseInfo builds both rectangles from the same A and B.
    ellipse_axes = {glm::length(m[1] - m[0]) * 0.5f, glm::length(m[3] - m[0]) * 0.5f};
    AppendEllipseOutline(ellipse_mirror_center, angle, true);
  }
  // The rectangle takes 8 vertices, the solid outline 1000 and the dashed one 500, so 1508 with a
  // mirror.
  line_vertex_count = static_cast<int>(line_data_.size() / 3);
  UploadLines(size_t(line_vertex_count));
  // Starting from the undeformed grid keeps repeated updates from adding up.
  grid_points = grid_origin;
  return angle;
}

// Segments of the ellipse of ellipse_axes turned by angle around centre: all 500, or dashes of
// ten segments with gaps of ten.
void VEZedovav::AppendEllipseOutline(glm::vec2 centre, float angle, bool dashed) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float delta = 2.f * pi / kEllipseSegments;
  const auto M = [&](float t) {
    const float x = ellipse_axes.x * std::cos(t), y = ellipse_axes.y * std::sin(t);
    return glm::vec2(x * c - y * s + centre.x, x * s + y * c + centre.y);
  };
  const auto segment = [&](int from) {
    // Each segment writes both its ends, and x is divided by the aspect to return to device
    // coordinates.
    for (int k : {from, from + 1}) {
      const glm::vec2 p = M(static_cast<float>(k) * delta);
      line_data_.insert(line_data_.end(), {p.x / aspect, p.y, 0.f});
    }
  };
  if (!dashed) {
    for (int k = 1; k <= kEllipseSegments; ++k) segment(k - 1);
    return;
  }
  // Dash m starts at segment 20 * m: dash 1 covers 20 to 29 and leaves 30 to 39 open. 25 dashes
  // with their gaps make up the 500 segments.
  for (int m = 0; m < 25; ++m)
    for (int n = 0; n < 10; ++n) segment(20 * m + n);
}

void VEZedovav::updateEllipseTool(float sx, float sy, float angle) { EllipseDeform(ellipse_center, sx, sy, angle); }

void VEZedovav::updateEllipseImageTool(float sx, float sy, float angle) {
  EllipseDeform(ellipse_mirror_center, sx, sy, angle);
}

// Inside the ellipse the sampling offset from the centre is scaled by h s + (1 - s) in each axis,
// h the smoothstep of the squared normalised radius; an ellipse without area changes nothing.
void VEZedovav::EllipseDeform(glm::vec2 centre, float sx, float sy, float angle) {
  const float ax = ellipse_axes.x, ay = ellipse_axes.y;
  // Written as a negation so that NaN axes are refused too.
  if (!(ax > 0.f) || !(ay > 0.f)) return;
  const float c = std::cos(angle), s = std::sin(angle);
  for (size_t i = 0; i < grid_points.size(); ++i) {
    const glm::vec2 d = Aspect(grid_points[i]) - centre;
    // Turns the offset by -angle into the ellipse's own axes, where the radius test and the two
    // scales apply.
    glm::vec2 L{d.x * c + d.y * s, -d.x * s + d.y * c};
    const float e = (L.x * L.x) / (ax * ax) + (L.y * L.y) / (ay * ay);
    if (!(e < 1.f)) continue;
    const float t = std::min(e, 1.f);
    // h runs from 0 at the centre to 1 at the rim and is flat at both ends, so the bent area joins
    // the rest without a crease.
    const float h = (3.f - 2.f * t) * t * t;
    // With sx = 0.3 and e = 0.5, h is 0.5 and the factor 0.5 * 0.3 + 0.7 = 0.85. At the rim it
    // reaches 1 for any sx.
    L.x = (h * sx + (1.f - sx)) * L.x;
    L.y = (h * sy + (1.f - sy)) * L.y;
    glm::vec2 r{(L.x * c - L.y * s + centre.x) / aspect, L.x * s + L.y * c + centre.y};
    // An ellipse can reach over the border, so its vertices there are held to the border line.
    PinToBoundary(i, r);
    grid_points[i] = r;
  }
}
