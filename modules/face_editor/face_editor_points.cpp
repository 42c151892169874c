// The editor's 92 control points: the 75 face landmarks in device coordinates and 17 points derived
// along the face's axis, the grid vertex each follows, the handle markers, the rectangle around
// the face and the aspect-corrected face frame.
#include <cmath>

#include "core/kelo_context.h"
#include "modules/face_editor/face_editor.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "utils/log.h"

namespace {

constexpr int kHandles[VEZedovav::kHandleCount] = {7, 15, 16, 21, 22, 27, 31, 46, 52, 54, 56, 75, 76, 82, 88, 89};
constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
constexpr glm::vec4 kRed{1.f, 0.f, 0.f, 1.f};

bool Finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The wrapper's landmarks are in the frame's pixels, y along the render targets' rows, so device y
// grows with y: (2 x / W - 1, 2 y / H - 1): the divisions in single precision, the rest in double.
glm::vec2 Device(float x, float y, int W, int H) {
  const float u = x / static_cast<float>(W), v = y / static_cast<float>(H);
  return {static_cast<float>(2.0 * u - 1.0), static_cast<float>(2.0 * v - 1.0)};
}

// Where the line through a with direction da meets the line through b with direction db; not
// finite when the lines are parallel. Works for upright lines, where slopes do not.
glm::vec2 Intersect(glm::vec2 a, glm::vec2 da, glm::vec2 b, glm::vec2 db) {
  const float cross = da.x * db.y - da.y * db.x;
  const glm::vec2 ab = b - a;
  const float t = (ab.x * db.y - ab.y * db.x) / cross;
  return a + da * t;
}

// The four corners around the top T and bottom B of an axis, with R and L across the face:
// the cross line through L and R meets the axis at I.
void Corners(glm::vec2 T, glm::vec2 B, glm::vec2 R, glm::vec2 L, std::vector<glm::vec2>& out) {
  const glm::vec2 I = Intersect(T, B - T, L, R - L);
  const glm::vec2 d = I - R, e = L - I;
  out.assign({T - d, T + e, B + e, B - d});
}

}  // namespace

bool VEZedovav::setControllPointsId(int face) {
  const std::vector<float> values = VkAIWrapper::Instance().FaceProcessorGet(face, "landmarks_flipy", true, true);
  const int W = g_context.g_image_w, H = g_context.g_image_h;
  if (values.size() != 2 * kLandmarks || W <= 0 || H <= 0) {
    KLOGW(LOG_MODULE_KELO, "VEZedovav: face {} skipped, {} landmark values at {} x {}", face, values.size(), W, H);
    face_usable_ = false;
    return false;
  }
  std::vector<glm::vec2> points(kLandmarks);
  for (int k = 0; k < kLandmarks; ++k)
    points[size_t(k)] = Device(values[size_t(2 * k)], values[size_t(2 * k + 1)], W, H);
  if (!setControllPoints(points)) return false;
  const bool usable = setRect();
  setTriangulation();
  return usable;
}

void VEZedovav::setControllPoints() {
  face_num = VkAIWrapper::Instance().GetFaceNumResult();
  if (face_num < 1) return;
  for (int face = 0; face < face_num; ++face) {
    float values[2 * kLandmarks] = {};
    VkAIWrapper::Instance().GetFaceInfo(face, "landmarks_flipy", values, 2 * kLandmarks, true);
    std::vector<glm::vec2> points(kLandmarks);
    const int W = g_context.g_image_w, H = g_context.g_image_h;
    for (int k = 0; k < kLandmarks; ++k) points[size_t(k)] = Device(values[2 * k], values[2 * k + 1], W, H);
    if (!setControllPoints(points)) continue;
    setRect();
    setTriangulation();
  }
}

// Exactly 75 finite landmarks: the derived points and the buffers are laid out for 92 points.
bool VEZedovav::setControllPoints(std::vector<glm::vec2>& points) {
  bool finite = points.size() == size_t(kLandmarks);
  for (const glm::vec2& p : points) finite = finite && Finite(p);
  if (!finite) {
    KLOGE(LOG_MODULE_KELO, "VEZedovav::setControllPoints: {} points refused (75 finite points needed)",
          points.size());
    face_usable_ = false;
    return false;
  }
  shown_control_points.clear();
  control_points = points;
  estimatePoint();

  control_grid_index.resize(control_points.size());
  const double cell_w = 1.0 / width_nums, cell_h = 1.0 / height_nums;
  const int vertices = static_cast<int>(grid_origin.size());
  for (size_t k = 0; k < control_points.size(); ++k) {
    const glm::vec2 p = control_points[k];
    const double row = std::trunc(((1.0 - p.y) * 0.5) / cell_h);
    const double column = std::trunc(((p.x + 1.0) * 0.5) / cell_w);
    const double index = (width_nums + 1) * row + column - 1;
    control_grid_index[k] = std::isfinite(index) && index >= 0 && index < vertices ? static_cast<int>(index) : -1;
  }
  shown_control_points = control_points;
  if (!colors_ready) {
    point_colors.assign(control_points.size(), kWhite);
    colors_ready = true;
  }
  point_colors.resize(control_points.size(), kWhite);
  drag_offsets.resize(control_points.size(), glm::vec2(0.f));
  point_flags.resize(control_points.size(), 0);
  for (int k : kHandles) point_flags[size_t(k)] = 1;
  for (size_t k = 0; k < point_flags.size(); ++k)
    if (point_flags[k] == 1) point_colors[k] = kRed;
  UploadMarkers();
  return true;
}

void VEZedovav::estimatePoint() {
  std::vector<glm::vec2>& P = control_points;
  const auto A = [&](float t) {
    const glm::vec2 axis = P[81] - P[80];
    return t == 2.f ? P[81] + (axis + axis) : P[81] + axis * t;
  };
  P.push_back((P[11] + P[41]) * 0.5f);                                                 // 75
  P.push_back((P[3] + P[37]) * 0.5f);                                                  // 76
  P.push_back({(P[10].x + P[52].x) * 0.5f, (P[9].y + P[52].y) * 0.5f});                // 77
  P.push_back({(P[4].x + P[46].x) * 0.5f, (P[5].y + P[46].y) * 0.5f});                 // 78
  P.push_back((P[73] + P[74]) * 0.5f);                                                 // 79
  P.push_back((P[43] + P[35] + P[42] + P[36]) * 0.25f);                                // 80
  P.push_back((P[18] + P[24] + P[43] + P[35]) * 0.25f);                                // 81
  P.push_back(P[81] + (P[81] - P[80]) * 1.5f);                                         // 82
  P.push_back(P[81] + (P[81] - P[80]) * 4.f);                                          // 83
  // X(Q, M): the line through M along the face's axis meets the line through Q across the face.
  const glm::vec2 along = P[83] - P[7], across = P[14] - P[0];
  const auto X = [&](glm::vec2 Q, glm::vec2 M) { return Intersect(M, along, Q, across); };
  P.push_back(X(A(2.f), (P[14] + P[15]) * 0.5f));                                      // 84
  P.push_back(X(A(2.f), (P[21] + P[0]) * 0.5f));                                       // 85
  P.push_back(X(A(3.7f), P[74]));                                                      // 86
  P.push_back(X(A(3.7f), P[73]));                                                      // 87
  P.push_back(X(A(2.75f), (P[17] + P[18]) * 0.5f));                                    // 88
  P.push_back(X(A(2.75f), (P[24] + P[23]) * 0.5f));                                    // 89
  P.push_back(X(A(2.2f), (P[16] + P[17]) * 0.5f));                                     // 90
  P.push_back(X(A(2.2f), (P[23] + P[22]) * 0.5f));                                     // 91
}

bool VEZedovav::setRect() {
  if (control_points.size() != size_t(kControlPoints)) return face_usable_ = false;
  const std::vector<glm::vec2>& P = control_points;
  const glm::vec2 T = P[83] + (P[83] - P[7]) * 0.24f;
  const glm::vec2 B = P[7] + (P[7] - P[83]) * 0.5045f;
  const glm::vec2 R = P[14] + (P[14] - P[0]) * 0.223f;
  const glm::vec2 L = P[0] + (P[0] - P[14]) * 0.223f;
  Corners(T, B, R, L, face_rect);
  line_data_.clear();
  for (int i = 0; i < 4; ++i) {
    for (const glm::vec2& c : {face_rect[size_t(i)], face_rect[size_t((i + 1) % 4)]})
      line_data_.insert(line_data_.end(), {c.x, c.y, 0.f});
  }
  UploadLines(8);
  line_vertex_count = 8;

  // The face frame works in aspect space; modes 0 and 2 measure its ends from the point where
  // the stretched axis meets the cross line, along the normal of that line.
  glm::vec2 E83 = P[83], E7 = P[7];
  const bool upright = std::fabs(double(P[83].x - P[7].x)) < 0.01 || std::fabs(double(P[14].x - P[0].x)) < 0.01;
  if (!upright && (rotate_mode == 0 || rotate_mode == 2)) {
    const glm::vec2 a{aspect * P[83].x, P[83].y}, b{aspect * P[7].x, P[7].y};
    const glm::vec2 axis = a - b, across = P[14] - P[0];
    glm::vec2 u = glm::normalize(glm::vec2(-across.y, across.x));
    if (glm::dot(glm::normalize(axis), u) <= 0.f) u = -u;
    const glm::vec2 meet = Intersect(a, axis, P[14], across);
    E83 = glm::length(meet - a) * u;
    E7 = -glm::length(meet - b) * u;
  } else if (!upright) {
    E83 = {aspect * P[83].x, P[83].y};
    E7 = {aspect * P[7].x, P[7].y};
  }
  const glm::vec2 T2 = E83 + (E83 - E7) * 0.24f;
  const glm::vec2 B2 = E7 + (E7 - E83) * 0.5045f;
  Corners(T2, B2, R, L, face_frame);

  bool finite = true;
  for (const glm::vec2& p : P) finite = finite && Finite(p);
  for (const glm::vec2& p : face_rect) finite = finite && Finite(p);
  for (const glm::vec2& p : face_frame) finite = finite && Finite(p);
  return face_usable_ = finite;
}

void VEZedovav::setTriangulation() {
  if (!point_upload_pending || control_points.empty()) return;
  point_upload_pending = false;
  point_data_.clear();
  for (const glm::vec2& p : control_points) point_data_.insert(point_data_.end(), {p.x, p.y, 0.f});
  Upload(point_buffer, static_cast<unsigned int>(point_data_.size() * sizeof(float)), point_data_.data());
}

// Six vertices of x, y, z, r, g, b, a per shown point: a quad of the marker size around it.
void VEZedovav::UploadMarkers() {
  const double w = g_context.m_ai_width > 0 ? g_context.m_ai_width : g_context.g_image_w;
  const double h = g_context.m_ai_height > 0 ? g_context.m_ai_height : g_context.g_image_h;
  const float hx = w > 0 ? static_cast<float>(point_size / w * 0.5) : 0.f;
  const float hy = h > 0 ? static_cast<float>(point_size / h * 0.5) : 0.f;
  marker_data_.clear();
  for (size_t k = 0; k < shown_control_points.size(); ++k) {
    const glm::vec2 p = shown_control_points[k];
    const glm::vec4 c = k < point_colors.size() ? point_colors[k] : kWhite;
    const glm::vec2 corners[6] = {{p.x + hx, p.y + hy}, {p.x - hx, p.y + hy}, {p.x - hx, p.y - hy},
                                  {p.x - hx, p.y - hy}, {p.x + hx, p.y - hy}, {p.x + hx, p.y + hy}};
    for (const glm::vec2& v : corners) marker_data_.insert(marker_data_.end(), {v.x, v.y, 0.f, c.r, c.g, c.b, c.a});
  }
  Upload(marker_buffer, static_cast<unsigned int>(marker_data_.size() * sizeof(float)), marker_data_.data());
}

void VEZedovav::UploadShownPoints() {
  point_data_.clear();
  for (const glm::vec2& p : shown_control_points) point_data_.insert(point_data_.end(), {p.x, p.y, 0.f});
  Upload(point_buffer, static_cast<unsigned int>(point_data_.size() * sizeof(float)), point_data_.data());
}

void VEZedovav::UploadLines(size_t vertex_count) {
  Upload(line_buffer, static_cast<unsigned int>(vertex_count * 3 * sizeof(float)), line_data_.data());
}
