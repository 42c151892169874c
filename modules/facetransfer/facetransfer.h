// Face transfer: the face of one image put onto the face in another. Two mask passes measure the
// colour range of both faces, the face image's mesh is carried into the base image through the
// pose between the landmark sets, six feature groups of the base mesh take the face image's
// shape, and the triangulated base mesh is drawn with the item's shaders over a copy of the base
// image into "facechange_rtt2", which is then copied into the framebuffer bound at the call.
#pragma once

#include <string>
#include <vector>

#include "script/duk_value.h"

class GLTexture;

// The filter's inputs by the script argument they come from; the arguments the filter accepts
// and does not use are not kept. Point lists are interleaved x, y pixels of their image.
struct FaceChangeInput {
  std::string check_a;              // 0: must not be empty
  std::string check_b;              // 2: must not be empty
  DukValue uniforms_last;           // 5: face-pass uniforms, applied after 7
  std::string face_fs;              // 6: fragment shader of the face pass
  DukValue uniforms_first;          // 7: face-pass uniforms, applied first
  GLTexture* base = nullptr;        // 8: base image, "tex_src"
  GLTexture* face = nullptr;        // 9: face image, "tex"
  GLTexture* mask = nullptr;        // 10: "tex_mask"
  std::vector<float> face_landmarks;   // 11: pixels of 9
  std::vector<float> base_landmarks;   // 12: pixels of 8, point by point with 11
  std::vector<float> base_triangles;   // 13: mask pass over the base image, pixels of 8
  std::vector<float> face_triangles;   // 14: mask pass over the face image, pixels of 9
  float face_low = 0.f, face_high = 0.f;  // 16, 17: fractions of the face colour range
  std::vector<float> face_mesh;        // 31: pixels of 9
  std::vector<float> base_mesh;        // 32: pixels of 8
  std::string face_vs;                 // 33: vertex shader of the face pass
  std::vector<float> mask_mesh;        // 34: pixels of 10
  float base_low = 0.f, base_high = 0.f;  // 35, 36: fractions of the base colour range
  GLTexture* mask1 = nullptr;          // 37: "tex_mask1"
  std::string mask_vs, mask_fs;        // 38, 39: shaders of the mask passes
};

class CFaceTransfer {
 public:
  // Mesh points the feature groups reach: both meshes need at least this many.
  static constexpr int kMinMeshPoints = 73;

  static CFaceTransfer& get_instance();

  // 0 after drawing; -1 when refused: missing or empty textures, lists too short for the mesh,
  // a mesh that does not triangulate, a pose that cannot be fitted (nothing of GL changed), or
  // an empty check text (the render targets and the GL settings are then in place).
  int FaceChangeFilter(const FaceChangeInput& in);

  // The listed points of target take the shape of the same points of source, fitted by the pose
  // between the two features and placed at target's centroid of them. 0; -1 with target unchanged
  // when an index is outside either list, or when two or more points do not fit a pose.
  int faceChangeCalcNewPosition(const std::vector<float>& source, std::vector<float>& target,
                                const std::vector<int>& indices);

 private:
  CFaceTransfer() = default;

  std::vector<int> counts_ = std::vector<int>(2, 0);
  std::vector<float> points_;
  std::vector<int> indices_;
  std::vector<float> vertices_;
  std::vector<unsigned char> base_pixels_, face_pixels_;
};

// The script function "FaceChangeFilter" on "Vantelisk" (forty positional arguments); it pushes
// the filter's result.
int faceChangeFilter(DukValue::jscontext ctx);
