// Body slimming and the body-joint overlay buffers that item scripts draw the skeleton from.
// Render thread only, inside a frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DukValue;

namespace beautify_body {

// The overlay buffers' contents. joints holds kJointsPerPerson points a person (x then y, frame
// pixels of W x H), counts each person's own joints (at most kJointsPerPerson). Hidden joints go
// to (-1, -1) first; hidden or bone indices outside the person's joints are dropped, as are bone
// pairs past kMaxBones.
struct JointLayout {
  static constexpr int kJointsPerPerson = 25;
  static constexpr int kMaxBones = 30;
  static constexpr int kMarkerFloats = 24;  // 6 vertices of (x, y, u, v)
  static constexpr int kBoneFloats = kMaxBones * 4;
};
// markers: 24 floats a joint; u, v the corner codes, or the joint's score when scores is given
// (parallel to joints: a joint's score at the index of its x and of its y).
void BuildMarkers(std::vector<float>& joints, const std::vector<int>& counts, float W, float H, float size,
                  const std::vector<int>& hidden, const std::vector<float>* scores, std::vector<float>& markers);
// bones: 120 floats a person, zero past the given pairs. Call after BuildMarkers (hidden joints moved).
void BuildBones(const std::vector<float>& joints, const std::vector<int>& counts, float W, float H,
                const std::vector<std::vector<int>>& pairs, std::vector<float>& bones);

class BeautifyBody {
 public:
  // The frame (the current target's texture, else the raw input) redrawn through the 65 x 65 grid
  // whose texture coordinates warpText's shader_main(vec2) moves, into the bound framebuffer. The
  // technique is made once per name and colour order; a build failure leaves the frame as it was.
  static void RunBodyBeautify(const std::string& name, const std::string& warpText, const DukValue& uniforms);
  // Creates "g_bodyBeautify_vbo" and "g_bodyBeautify_ebo" from the arrays when missing.
  static void MakeBodyBOS(std::vector<float>& floats, std::vector<int>& indices);
  // Joint markers and bone lines of the tracked people into buffers the item's script made
  // through gl; other names are refused with a log line.
  static void Update2DBodyBuffer(int jointBuffer, int boneBuffer, float size, const DukValue& pairs,
                                 const DukValue& hidden);
  static void Update2DBodyBufferDebug(int jointBuffer, float size, const DukValue& hidden);
};

}  // namespace beautify_body
