/*
 * Holds the joint tree of a BVH motion and works out, for each frame, where its joints stand. The
 * walk goes from a joint down to its children, because a child is placed by the matrix its parent
 * has just stored for the same frame. The matrix helpers and text formatters at the end serve this
 * walk and its log lines.
 */
#include "modules/avt_components/rigging/bvh_parser/bvh.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "utils/log.h"

namespace bvh {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

template <typename T>
void ReplaceOrAppend(std::vector<T>& list, const T& value, unsigned frame) {
  if (frame < list.size())
    list[frame] = value;
  else
    list.push_back(value);
}

std::string Fixed(float v) {
  // Even the largest float prints as 39 digits, a point and 6 decimals, which fits with sign and
  // terminator.
  char text[64];
  std::snprintf(text, sizeof text, "%f", double(v));
  return text;
}

}  // namespace

Joint::Joint()
    : channel_name_{"XPOSITION", "YPOSITION", "ZPOSITION", "ZROTATION", "XROTATION", "YROTATION"} {}

Joint::~Joint() = default;

void Joint::set_ltm(const glm::mat4& m, unsigned frame) { ReplaceOrAppend(ltm_, m, frame); }

void Joint::set_pos(const glm::vec3& p, unsigned frame) { ReplaceOrAppend(pos_, p, frame); }

void Bvh::add_joint(std::shared_ptr<Joint> joint) {
  // Channels are counted at this moment, so a joint needs its channel list before it is added.
  num_channels_ += uint32_t(joint->channels_order().size());
  joints_.push_back(std::move(joint));
}

// A null start means the root; without a root nothing happens.
void Bvh::recalculate_joints_ltm(std::shared_ptr<Joint> start) {
  if (!start) {
    start = root_joint_.lock();
    if (!start) return;
  }
  KLOGI(LOG_MODULE_AVT, "recalculate_joints_ltm: {}", start->name());
  glm::mat4 offset(1.0f);
  offset[3] = glm::vec4(start->offset(), 1.0f);
  const std::vector<std::vector<float>>& data = start->channel_data();
  const std::vector<Joint::Channel>& channels = start->channels_order();
  const std::shared_ptr<Joint> parent = start->parent();
  for (uint32_t i = 0; i < num_frames_; ++i) {
    glm::mat4 t(1.0f), r(1.0f);
    for (size_t j = 0; j < channels.size(); ++j) {
      // A frame without its values (a model not filled by the parser) reads zeros.
      const float v = i < data.size() && j < data[i].size() ? data[i][j] : 0.0f;
      switch (channels[j]) {
        case Joint::XPOSITION: t = utils::translate(t, {v, 0, 0}); break;
        case Joint::YPOSITION: t = utils::translate(t, {0, v, 0}); break;
        case Joint::ZPOSITION: t = utils::translate(t, {0, 0, v}); break;
        case Joint::XROTATION: r = utils::rotate(r, v, utils::X); break;
        case Joint::YROTATION: r = utils::rotate(r, v, utils::Y); break;
        case Joint::ZROTATION: r = utils::rotate(r, v, utils::Z); break;
      }
    }
    // A child places itself by its parent's frame; its own position channels do not move it.
    // A parent without this frame's matrix (a walk not started at an ancestor) counts as absent.
    const bool placed_by_parent = parent && i < parent->ltm().size();
    // With the parent at (0, 10, 0) turned 90 degrees about Z, a child offset of (0, 5, 0) lands
    // at (-5, 10, 0).
    const glm::mat4 m = placed_by_parent ? parent->ltm()[i] * offset : offset * t;
    const glm::vec3 p(m[3]);
    start->set_pos(p, i);
    KLOGI(LOG_MODULE_AVT, "Joint world position: {}", utils::vec3tos(p));
    // The joint's own rotation is applied after its position is taken: it does not move the joint
    // itself, only its children.
    const glm::mat4 l = m * r;
    KLOGI(LOG_MODULE_AVT, "Local transformation matrix: \n {}", utils::mat4tos(l));
    start->set_ltm(l, i);
  }
  for (const auto& child : start->children())
    if (auto joint = child.lock()) recalculate_joints_ltm(joint);
}

namespace utils {

glm::mat4 rotation_matrix(float angle, Axis axis) {
  constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
  const float radians = angle * kDegreesToRadians;
  float s = std::sin(radians), c = std::cos(radians);
  // Sine and cosine of right angles leave tiny remainders in float; they are set to 0 so that the
  // matrices hold exact zeros.
  if (std::fabs(s) < kEpsilon) s = 0.0f;
  if (std::fabs(c) < kEpsilon) c = 0.0f;
  // Negating 0 would give -0, which prints as -0.000000.
  const float minus_s = s == 0.0f ? 0.0f : -s;
  glm::mat4 m(1.0f);
  switch (axis) {
    case X:
      m[1][1] = c, m[1][2] = s, m[2][1] = minus_s, m[2][2] = c;
      break;
    case Y:
      m[0][0] = c, m[0][2] = minus_s, m[2][0] = s, m[2][2] = c;
      break;
    default:
      m[0][0] = c, m[0][1] = s, m[1][0] = minus_s, m[1][1] = c;
      break;
  }
  return m;
}

glm::mat4 rotate(const glm::mat4& m, float angle, Axis axis) { return m * rotation_matrix(angle, axis); }

// Adds to the translation column directly, so the shift is not turned by any rotation in m.
glm::mat4 translate(const glm::mat4& m, const glm::vec3& v) {
  glm::mat4 out = m;
  out[3] += glm::vec4(v, 0.0f);
  return out;
}

// glm indexes by column first, so the indices are swapped to print rows.
std::string mat4tos(const glm::mat4& m) {
  std::string out;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) out += Fixed(m[column][row]) + ", ";
    out += '\n';
  }
  return out;
}

std::string vec3tos(const glm::vec3& v) { return Fixed(v.x) + ", " + Fixed(v.y) + ", " + Fixed(v.z) + "\n"; }

}  // namespace utils

}  // namespace bvh
