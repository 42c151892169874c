// The face editor object: its grid, the fixed index tables, and the GL buffers it keeps for the
// life of a device.
#include "modules/face_editor/face_editor.h"

#include <cmath>
#include <iterator>

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_buffer.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/made_for_items.h"
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "modules/webgl/item_gl_ledger.h"
#include "utils/held_bytes.h"
#include "utils/log.h"

namespace {

// The triangulation of the 92 control points.
constexpr unsigned int kControlTriangles[VEZedovav::kTriangles][3] = {
    {79, 43, 81}, {79, 80, 43}, {42, 33, 43}, {43, 18, 81}, {33, 18, 43}, {80, 42, 43}, {81, 35, 79}, {79, 35, 80},
    {70, 69, 33}, {33, 69, 18}, {18, 82, 81}, {81, 24, 35}, {42, 70, 33}, {35, 36, 80}, {80, 64, 42}, {82, 24, 81},
    {35, 29, 36}, {36, 64, 80}, {34, 74, 70}, {24, 29, 35}, {41, 70, 42}, {70, 74, 69}, {69, 19, 18}, {32, 19, 69},
    {18, 88, 82}, {64, 45, 42}, {45, 41, 42}, {74, 32, 69}, {20, 17, 19}, {19, 17, 18}, {41, 34, 70}, {74, 34, 32},
    {45, 40, 41}, {64, 39, 45}, {45, 51, 40}, {44, 39, 64}, {24, 68, 29}, {29, 67, 36}, {36, 44, 64}, {37, 44, 36},
    {68, 67, 29}, {67, 37, 36}, {37, 38, 44}, {49, 50, 39}, {49, 39, 48}, {39, 50, 45}, {34, 72, 32}, {32, 72, 19},
    {71, 72, 34}, {75, 34, 41}, {75, 71, 34}, {52, 41, 40}, {48, 39, 44}, {63, 48, 47}, {38, 48, 44}, {23, 25, 24},
    {24, 25, 68}, {68, 73, 67}, {89, 23, 24}, {61, 51, 50}, {50, 51, 45}, {28, 73, 68}, {67, 30, 37}, {65, 28, 25},
    {25, 28, 68}, {62, 50, 49}, {60, 61, 50}, {90, 88, 17}, {17, 88, 18}, {82, 89, 24}, {48, 62, 49}, {31, 20, 72},
    {72, 20, 19}, {65, 30, 73}, {73, 30, 67}, {59, 60, 50}, {61, 60, 51}, {12, 31, 71}, {71, 31, 72}, {48, 59, 62},
    {62, 59, 50}, {58, 59, 48}, {15, 16, 20}, {20, 16, 17}, {47, 38, 37}, {47, 48, 38}, {46, 47, 37}, {53, 52, 51},
    {51, 52, 40}, {52, 75, 41}, {16, 90, 17}, {47, 58, 63}, {63, 58, 48}, {60, 53, 51}, {52, 77, 75}, {54, 53, 60},
    {83, 89, 82}, {55, 54, 59}, {59, 54, 60}, {26, 65, 25}, {28, 65, 73}, {76, 46, 37}, {26, 25, 23}, {56, 55, 59},
    {65, 66, 30}, {47, 57, 58}, {58, 56, 59}, {76, 37, 30}, {57, 56, 58}, {46, 57, 47}, {86, 83, 88}, {88, 83, 82},
    {22, 26, 23}, {65, 27, 66}, {89, 91, 23}, {87, 91, 89}, {91, 22, 23}, {2, 76, 66}, {66, 76, 30}, {6, 56, 57},
    {31, 15, 20}, {16, 84, 90}, {14, 15, 31}, {84, 86, 90}, {90, 86, 88}, {26, 27, 65}, {21, 27, 26}, {9, 77, 52},
    {13, 14, 31}, {9, 52, 53}, {9, 53, 8}, {8, 53, 54}, {77, 10, 75}, {7, 54, 55}, {7, 8, 54}, {9, 10, 77},
    {83, 87, 89}, {85, 21, 22}, {56, 7, 55}, {6, 7, 56}, {5, 57, 46}, {12, 71, 75}, {15, 84, 16}, {10, 11, 75},
    {12, 13, 31}, {11, 12, 75}, {4, 78, 76}, {76, 78, 46}, {14, 84, 15}, {5, 6, 57}, {85, 22, 91}, {22, 21, 26},
    {3, 4, 76}, {4, 5, 78}, {78, 5, 46}, {3, 76, 2}, {2, 66, 27}, {87, 85, 91}, {1, 2, 27}, {1, 27, 0},
    {0, 27, 21}, {85, 0, 21}};

// Two disjoint groups of 40 control point ids. Points 7, 39, 49, 55, 59, 62, 64 and 79 to 83 are
// in neither.
constexpr int kGroupA[40] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 31, 32, 33, 34, 40, 41, 42,
                             43, 45, 50, 51, 52, 53, 54, 60, 61, 69, 70, 71, 72, 74, 75, 77, 84, 86, 88, 90};
constexpr int kGroupB[40] = {0,  1,  2,  3,  4,  5,  6,  21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 35, 36, 37,
                             38, 44, 46, 47, 48, 56, 57, 58, 63, 65, 66, 67, 68, 73, 76, 78, 85, 87, 89, 91};

// Four vertices of x, y, z, u, v.
constexpr float kQuad[20] = {1, 1, 0, 1, 1, 1, -1, 0, 1, 0, -1, -1, 0, 0, 0, -1, 1, 0, 0, 1};

}  // namespace

// Makes no grid and no GL buffers; until MSLinit succeeds, is_init stays false and the destructor
// has nothing to give back.
VEZedovav::VEZedovav() { KLOGD(LOG_MODULE_KELO, "VEZedovav::VEZedovav called"); }

// Counts that MSLinit refuses leave is_init false, so that flag, not the two counts, tells whether
// there is a grid.
VEZedovav::VEZedovav(int w, int h) : VEZedovav() {
  width_nums = w;
  height_nums = h;
  MSLinit(w, h);
}

VEZedovav::~VEZedovav() {
  if (!is_init) return;
  KLOGD(LOG_MODULE_KELO, "VEZedovav::~VEZedovav called");
  ReleaseBuffers();
  // Passes the same pointer under which CreateBuffers charged the storage.
  kelo::MadeObjectGone(this);
  KLOGD(LOG_MODULE_KELO, "VEZedovav::~VEZedovav called finish");
}

// At the upper limit a grid has 257 x 257 = 66049 points and 393216 indices.
bool VEZedovav::GridCountsValid(int w, int h) { return w >= 1 && h >= 1 && w <= kMaxGridCells && h <= kMaxGridCells; }

namespace {

// A side of w cells has w + 1 points, so 2 x 3 cells give 12. The + 1 is done in int, so the
// counts must have passed GridCountsValid.
uint64_t GridPoints(int w, int h) { return uint64_t(w + 1) * uint64_t(h + 1); }

}  // namespace

// For 256 x 256 cells: 66049 points x 4 lists x 8 bytes, plus 65536 cells x 24 bytes, is 3686432
// bytes.
uint64_t VEZedovav::GridBytes(int w, int h) {
  // The grid as made and its copy, its frame positions and texture coordinates, and six indices a cell.
  return GridPoints(w, h) * 4 * sizeof(glm::vec2) + uint64_t(w) * uint64_t(h) * 6 * sizeof(unsigned int);
}

// Must match the sizes CreateBuffers asks for, since this is the figure it charges. For 256 x 256
// cells it is 1320980 + 34736 = 1355716 bytes.
uint64_t VEZedovav::GridBufferBytes(int w, int h) {
  // Positions of three floats, texture coordinates of two, and the fixed buffers.
  return GridPoints(w, h) * 5 * sizeof(float) + kMarkerBytes + kLineBytes + kPointBytes + sizeof(kQuad);
}

// Names every vector member of the class; a new one has to be added here to be counted.
uint64_t VEZedovav::HeldBytes() const {
  return kelo::ListBytes(grid_origin, grid_points, pre_drag_points, pre_drag_flags, grid_indices, line_indices,
                         point_flags, control_points, shown_control_points, mls_p, mls_q, point_colors, drag_offsets,
                         group_a_ids, group_b_ids, control_grid_index, frame_p, frame_q, frame_grid, weights, face_rect,
                         face_frame, boundary, ellipse_rect, ellipse_mirror_rect, marker_data_, point_data_, line_data_,
                         texcoord_data_);
}

void VEZedovav::MSLinit(int W, int H) {
  KLOGD(LOG_MODULE_KELO, "VEZedovav::MSLinit called, width_nums = {},height_nums = {},", W, H);
  // Refused before anything changes, so an earlier grid and its buffers stay in use.
  if (!GridCountsValid(W, H)) {
    KLOGE(LOG_MODULE_KELO, "VEZedovav::MSLinit: grid counts {} x {} refused (1 to {} cells a side)", W, H,
          kMaxGridCells);
    return;
  }
  // A second call replaces the grid; the old names must be given up before CreateBuffers
  // overwrites them.
  if (is_init) ReleaseBuffers();
  is_init = true;
  width_nums = W;
  height_nums = H;

  grid_points.clear();
  texcoord_data_.clear();
  const float sx = static_cast<float>(1.0 / W);
  const float sy = static_cast<float>(1.0 / H);
  // Points go row by row from the top left, so point (i, j) has index (W + 1) * j + i, which the
  // index loop below relies on. With W = 4, i = 1 gives x = -0.5.
  for (int j = 0; j <= H; ++j) {
    for (int i = 0; i <= W; ++i) {
      const float fx = static_cast<float>(i) * sx;
      const float fy = static_cast<float>(j) * sy;
      grid_points.emplace_back(2.f * fx - 1.f, 1.f - 2.f * fy);
    }
  }
  // The undeformed copy: vertex positions are made from it, while texture coordinates come from
  // grid_points.
  grid_origin = grid_points;

  grid_indices.clear();
  for (int j = 0; j < H; ++j) {
    for (int i = 0; i < W; ++i) {
      const unsigned int a = static_cast<unsigned int>((W + 1) * j + i);
      const unsigned int w = static_cast<unsigned int>(W);
      // Two triangles that share the cell's diagonal. With W = 2, the cell i = 1, j = 0 has a = 1
      // and gives 1, 2, 5 and 1, 5, 4.
      for (unsigned int k : {a, a + 1, a + w + 2, a, a + w + 2, a + w + 1}) grid_indices.push_back(k);
    }
  }
  grid_index_count = static_cast<int>(grid_indices.size());
  src_texture = kNoTexture;

  line_indices.clear();
  // Each triangle gives its three edges as pairs: 79, 43, 81 becomes 79-43, 43-81, 81-79. An edge
  // shared by two triangles is listed twice, which keeps the count at 162 x 6 = 972.
  for (const auto& t : kControlTriangles)
    for (unsigned int k : {t[0], t[1], t[1], t[2], t[2], t[0]}) line_indices.push_back(k);
  line_index_count = kLineIndexCount;

  group_a_ids.assign(std::begin(kGroupA), std::end(kGroupA));
  group_b_ids.assign(std::begin(kGroupB), std::end(kGroupB));

  rtt_width = g_context.g_image_w;
  rtt_height = g_context.g_image_h;
  // Without an image size the aspect keeps its earlier value, 1 at first, and nothing is divided
  // by zero.
  if (rtt_width > 0 && rtt_height > 0) aspect = static_cast<float>(double(rtt_width) / double(rtt_height));
  // Needs the counts and both point lists in place, as it sizes and fills the buffers from them.
  CreateBuffers();
  if (rtt_width > 0 && rtt_height > 0) g_context.CheckAndCreateRTT("facertt", rtt_width, rtt_height, 0, 0, false, GL_RGBA8);
  KLOGD(LOG_MODULE_KELO, "VEZedovav::MSLinit called finish");
}

void VEZedovav::CreateBuffers() {
  std::vector<float> positions;
  positions.reserve(grid_origin.size() * 3);
  for (const glm::vec2& p : grid_origin) positions.insert(positions.end(), {p.x, p.y, 0.f});
  texcoord_data_.clear();
  // Maps -1..1 to 0..1, so the top left point (-1, 1) gets the texture coordinate (0, 1).
  for (const glm::vec2& p : grid_points) texcoord_data_.insert(texcoord_data_.end(), {(p.x + 1.f) * 0.5f, (p.y + 1.f) * 0.5f});
  const auto bytes = [](const std::vector<float>& v) { return static_cast<uint32_t>(v.size() * sizeof(float)); };
  // Charged to the item whose script asks for the grid; FaceInit found they fit.
  if (!kelo::ObjectHoldsStorage(this, GridBufferBytes(width_nums, height_nums), kGridBuffers, "VEZedovav.FaceInit"))
    return;
  // Reached only when the storage is granted; otherwise all six names stay 0, which Upload and
  // ReleaseBuffers skip.
  vertex_buffer = GLBuffer::createArrayBuffer(positions.data(), bytes(positions), GL_STATIC_DRAW);
  texcoord_buffer = GLBuffer::createArrayBuffer(texcoord_data_.data(), bytes(texcoord_data_), GL_DYNAMIC_DRAW);
  // Null data reserves the full size without filling it; later uploads write from offset 0 and
  // must stay within that size.
  marker_buffer = GLBuffer::createArrayBuffer(nullptr, kMarkerBytes, GL_DYNAMIC_DRAW);
  line_buffer = GLBuffer::createArrayBuffer(nullptr, kLineBytes, GL_DYNAMIC_DRAW);
  point_buffer = GLBuffer::createArrayBuffer(nullptr, kPointBytes, GL_DYNAMIC_DRAW);
  quad_buffer = GLBuffer::createArrayBuffer(kQuad, sizeof(kQuad), GL_STATIC_DRAW);
  // The new point buffer has no content yet, so the points have to be sent again.
  point_upload_pending = true;
  // Marks which device the names belong to; ReleaseBuffers and EnsureBuffers compare it with the
  // current age.
  device_age_ = kelo::DeviceAge();
}

// The names go through the context's deletion list, on the GL thread; names of a device a GL
// release took, or any name while a safe release runs, are only forgotten.
void VEZedovav::ReleaseBuffers() {
  // After a device change the same number may name another object, so deleting an old name could
  // destroy something still in use.
  const bool live = device_age_ == kelo::DeviceAge() && !IS_SAFE_RELEASE;
  // Each name is zeroed whether it was queued or not, so a second call finds nothing to delete.
  for (unsigned int* b : {&vertex_buffer, &point_buffer, &texcoord_buffer, &marker_buffer, &line_buffer, &quad_buffer}) {
    if (live && *b != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, *b);
    *b = 0;
  }
}

void VEZedovav::EnsureBuffers() {
  // Costs one comparison while the device is unchanged, so each upload can call it.
  if (!is_init || device_age_ == kelo::DeviceAge()) return;
  ReleaseBuffers();
  // CreateBuffers uploads the undeformed grid coordinates; the current ones follow.
  CreateBuffers();
  UploadTexcoords();
  rtt_width = rtt_height = 0;  // "facertt" went with the device
}

// The buffer is taken by reference because EnsureBuffers may replace its name; the test and the
// update below then see the new one.
void VEZedovav::Upload(unsigned int& buffer, unsigned int bytes, const void* data) {
  EnsureBuffers();
  if (buffer != 0 && bytes != 0) GLBuffer::updateArrayBuffer(buffer, 0, bytes, data);
}

// NaN, infinity, zero and negative values all become 0.
void VEZedovav::setRatio(float value) { ratio = std::isfinite(value) && value > 0.f ? value : 0.f; }

void VEZedovav::isRenderTex() {
  render_quad = false;
  render_point = false;
  render_rect = false;
}

int VEZedovav::setFaceMaxNum(int n) { return SetTrackerMaxFacesFromScript(n); }

int SetTrackerMaxFacesFromScript(int n) {
  VkAIWrapper& ai = VkAIWrapper::Instance();
  // No current owner means the call does not come from an item, and only then is the count passed
  // to the tracker.
  if (!kelo::webgl::CurrentOwner()) return ai.SetMaxFace(n);
  KLOGW(LOG_MODULE_KELO, "FaceSetFaceMaxNum: refused for {}: the tracker's face count is the host's (vkSetMaxFaces)",
        kelo::WorkingItemLabel());
  // Returns the unchanged count, so a script can compare it with what it asked for.
  return ai.GetMaxFace();
}
