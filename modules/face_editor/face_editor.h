// The interactive face editor: a grid over the whole frame whose texture coordinates are bent by
// moving least squares around 92 control points found on each tracked face, with a drag tool and
// an ellipse tool, drawn through the deformed grid with optional overlays.
//
// Coordinates are normalised device coordinates (x -1 left to 1 right, y -1 bottom to 1 top);
// grid texture coordinates run 0 to 1 with v = 1 on the top row. Everything runs on the GL thread.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "core/gl/gl_state.h"

class VEZedovav {
 public:
  static constexpr int kControlPoints = 92;
  static constexpr int kLandmarks = 75;
  static constexpr int kHandleCount = 16;
  static constexpr int kTriangles = 162;
  static constexpr int kLineIndexCount = 6 * kTriangles;  // 972
  static constexpr int kMarkerVertices = 6;
  static constexpr int kMarkerFloats = 7;
  static constexpr unsigned int kMarkerBytes = kControlPoints * kMarkerVertices * kMarkerFloats * 4;  // 15456
  static constexpr int kMaxLineVertices = 1508;
  static constexpr unsigned int kLineBytes = kMaxLineVertices * 3 * 4;     // 18096
  static constexpr unsigned int kPointBytes = kControlPoints * 3 * 4;      // 1104
  static constexpr unsigned int kNoTexture = 0xFFFFFFFFu;
  // Grid counts beyond this many cells a side are refused: the grid, its index list and the
  // per-frame deformation grow with the square of the count.
  static constexpr int kMaxGridCells = 256;

  VEZedovav();
  VEZedovav(int width_nums, int height_nums);
  ~VEZedovav();
  VEZedovav(const VEZedovav&) = delete;
  VEZedovav& operator=(const VEZedovav&) = delete;

  // Counts of 1 to kMaxGridCells cells a side.
  static bool GridCountsValid(int width_nums, int height_nums);
  // What a grid of those counts takes once made and drawn: in memory (its points, their copies
  // and texture coordinates, its indices), and in its GL buffers, GridBufferCount of them.
  static uint64_t GridBytes(int width_nums, int height_nums);
  static uint64_t GridBufferBytes(int width_nums, int height_nums);
  static constexpr uint32_t kGridBuffers = 6;
  // What it holds beyond its own object, in memory.
  uint64_t HeldBytes() const;

  // Object and grid.
  void MSLinit(int width_nums, int height_nums);
  void setRotateMode(int mode) { rotate_mode = mode; }
  void setPointSize(int size) { point_size = size; }
  void setRatio(float value);
  void isRenderQuad(bool on) { render_quad = on; }
  void isRenderPoint(bool on) { render_point = on; }
  void isRenderRect(bool on) { render_rect = on; }
  void isRenderTex();
  int setFaceMaxNum(int n);
  static int plusmius(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

  // Control points from landmarks. The bool results say whether the face could be used.
  bool setControllPointsId(int face);
  bool setControllPoints(std::vector<glm::vec2>& points);
  void setControllPoints();
  void estimatePoint();
  bool setRect();
  void setTriangulation();

  // Drag tool and moving least squares.
  void preSetDragInfo(std::vector<glm::vec2>& drags, std::vector<int>& flags);
  void preSetDragInfoObject(std::vector<float> values, std::vector<int> flags);
  void setDragInfo(std::vector<glm::vec2>& drags, std::vector<int>& flags);
  void updateDrag();
  void updateVOD();
  void fixed_boundary(bool on) { keep_boundary = on; }
  void reConstuctPoints();
  void reCalCoordinate();
  void VOD_TexCoordinate_transformation();
  void VOD_Rigid();
  void VOD_Tex();

  // Ellipse tool.
  void preSetEllipseInfo(int center_id, glm::vec2 center_offset, int mirror_id, glm::vec2 mirror_offset,
                         float width_scale, float height_scale, int level_x, int level_y, float step,
                         bool symmetric);
  void preSetEllipseInfoObject(int center_id, std::vector<float> center_offset, int mirror_id,
                               std::vector<float> mirror_offset, float width_scale, float height_scale,
                               int level_x, int level_y, float step, bool symmetric);
  void SetEllipseInfo(int center_id, glm::vec2 center_offset, int mirror_id, glm::vec2 mirror_offset,
                      float width_scale, float height_scale, int level_x, int level_y, float step, bool symmetric);
  void updateEllipse();
  float changetoEllipse();
  void updateEllipseTool(float sx, float sy, float angle);
  void updateEllipseImageTool(float sx, float sy, float angle);

  // Drawing.
  void render();
  void renderBgra();
  void renderQuads();
  void renderRect();
  void renderPoints();
  void renderfbo();

  // Fields, in the order the object declares them.
  bool is_init = false;
  GLState gl_state;
  unsigned int vertex_buffer = 0;
  unsigned int texcoord_buffer = 0;
  unsigned int point_buffer = 0;
  unsigned int quad_buffer = 0;
  unsigned int src_texture = 0;
  std::vector<glm::vec2> grid_origin;
  std::vector<glm::vec2> grid_points;
  int width_nums = 0;
  int height_nums = 0;
  int rotate_mode = 1;
  int rtt_width = 0;
  int rtt_height = 0;
  int face_num = 0;
  std::vector<glm::vec2> pre_drag_points;
  std::vector<int> pre_drag_flags;
  float pre_ellipse_step = 0.05f;
  int pre_ellipse_level_x = 0;
  int pre_ellipse_level_y = 0;
  bool pre_ellipse_symmetric = false;
  int pre_ellipse_center_id = -1;  // none until a request is stored
  glm::vec2 pre_ellipse_center_offset{0.f, 0.f};
  float pre_ellipse_width_scale = 0.f;
  float pre_ellipse_height_scale = 0.f;
  int pre_ellipse_mirror_id = -1;
  glm::vec2 pre_ellipse_mirror_offset{0.f, 0.f};
  bool render_quad = true;
  bool render_point = true;
  bool render_rect = true;
  std::vector<unsigned int> grid_indices;
  std::vector<unsigned int> line_indices;
  std::vector<int> point_flags;
  std::vector<glm::vec2> control_points;
  std::vector<glm::vec2> shown_control_points;
  std::vector<glm::vec2> mls_p;
  std::vector<glm::vec2> mls_q;
  std::vector<glm::vec4> point_colors;
  std::vector<glm::vec2> drag_offsets;
  std::vector<int> group_a_ids;
  std::vector<int> group_b_ids;
  std::vector<int> control_grid_index;
  std::vector<glm::vec2> frame_p;
  std::vector<glm::vec2> frame_q;
  std::vector<glm::vec2> frame_grid;
  unsigned int marker_buffer = 0;
  unsigned int line_buffer = 0;
  std::vector<float> weights;
  bool keep_boundary = true;
  std::vector<glm::vec2> face_rect;
  std::vector<glm::vec2> face_frame;
  std::vector<double> boundary{-1.0, 1.0, 1.0, -1.0};
  int grid_index_count = 0;
  int line_index_count = 0;
  int line_vertex_count = 0;
  int point_size = 6;
  float pi = 3.1415925f;
  int tool_mode = 0;
  bool colors_ready = false;
  bool point_upload_pending = true;
  float ratio = 1.0f;
  std::vector<glm::vec2> ellipse_rect;
  std::vector<glm::vec2> ellipse_mirror_rect;
  int ellipse_level_x = 0;
  int ellipse_level_y = 0;
  float ellipse_step = 0.05f;
  glm::vec2 ellipse_center{0.f, 0.f};
  glm::vec2 ellipse_mirror_center{0.f, 0.f};
  glm::vec2 ellipse_axes{0.f, 0.f};
  bool ellipse_symmetric = false;
  float aspect = 1.0f;

 private:
  // GL buffers: made once per device at their final size, updated in place.
  void CreateBuffers();
  void ReleaseBuffers();
  // Makes the buffers again when a GL release has taken the device they were made on.
  void EnsureBuffers();
  void Upload(unsigned int& buffer, unsigned int bytes, const void* data);
  void UploadMarkers();
  void UploadShownPoints();
  void UploadTexcoords();
  void UploadLines(size_t vertex_count);
  void PinToBoundary(size_t vertex, glm::vec2& r) const;
  bool ValidPoint(int index) const { return index >= 0 && index < static_cast<int>(control_points.size()); }
  glm::vec2 Aspect(glm::vec2 p) const { return {p.x * aspect, p.y}; }
  void EllipseDeform(glm::vec2 centre, float sx, float sy, float angle);
  void AppendEllipseOutline(glm::vec2 centre, float angle, bool dashed);
  void DrawPasses();

  uint32_t device_age_ = 0;
  bool face_usable_ = false;  // the control points of the last face are finite
  // Scratch of the per-frame uploads and draws, kept to avoid allocating every frame.
  std::vector<float> marker_data_;
  std::vector<float> point_data_;
  std::vector<float> line_data_;
  std::vector<float> texcoord_data_;
};

// The editor of the global script functions (Vantelisk.CreateFaceEditor and the Face* functions)
// for the item the library works for, or for `owner`: each item's own, made by its
// CreateFaceEditor and gone with it (the library's realm has one of its own, which goes with its
// heap); null when it has none.
VEZedovav* GlobalFaceEditor();
VEZedovav* GlobalFaceEditor(const void* owner);

// The tracker's face count for the script functions (Vantelisk.FaceSetFaceMaxNum, an editor's
// FaceSetFaceMaxNum): the library's own realm sets it; an item's call would set it for every item,
// so it is refused with a warning and the count stays the host's (vkSetMaxFaces). The count now.
int SetTrackerMaxFacesFromScript(int n);
