// One BVH motion file in memory: the joint hierarchy with offsets and channel lists, the channel
// values of every frame and, on request, every joint's world matrix and position per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace bvh {

class Joint {
 public:
  // Rotations come Z, X, Y in this order.
  enum Channel : int32_t { XPOSITION = 0, YPOSITION, ZPOSITION, ZROTATION, XROTATION, YROTATION };

  Joint();
  ~Joint();

  const std::vector<std::string>& channel_name() const { return channel_name_; }
  std::shared_ptr<Joint> parent() const { return parent_.lock(); }
  void set_parent(const std::shared_ptr<Joint>& parent) { parent_ = parent; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const glm::vec3& offset() const { return offset_; }
  void set_offset(const glm::vec3& offset) { offset_ = offset; }
  const std::vector<Channel>& channels_order() const { return channels_order_; }
  void set_channels_order(std::vector<Channel> channels) { channels_order_ = std::move(channels); }
  const std::vector<std::weak_ptr<Joint>>& children() const { return children_; }
  void set_children(std::vector<std::weak_ptr<Joint>> children) { children_ = std::move(children); }

  // One list of values per frame, in channel order.
  const std::vector<std::vector<float>>& channel_data() const { return channel_data_; }
  void add_frame_motion_data(const std::vector<float>& values) { channel_data_.push_back(values); }

  const std::vector<glm::mat4>& ltm() const { return ltm_; }
  const std::vector<glm::vec3>& pos() const { return pos_; }
  // Replace the entry of the frame when it exists, else append.
  void set_ltm(const glm::mat4& m, unsigned frame);
  void set_pos(const glm::vec3& p, unsigned frame);

 private:
  std::vector<std::string> channel_name_;
  std::weak_ptr<Joint> parent_;
  std::string name_;
  glm::vec3 offset_{0.0f};
  std::vector<Channel> channels_order_;
  std::vector<std::weak_ptr<Joint>> children_;
  std::vector<std::vector<float>> channel_data_;
  std::vector<glm::mat4> ltm_;
  std::vector<glm::vec3> pos_;
};

class Bvh {
 public:
  Bvh() = default;
  Bvh(Bvh&&) = default;
  Bvh& operator=(Bvh&&) = default;
  Bvh(const Bvh&) = delete;
  Bvh& operator=(const Bvh&) = delete;

  std::shared_ptr<Joint> root_joint() const { return root_joint_.lock(); }
  void set_root_joint(const std::shared_ptr<Joint>& root) { root_joint_ = root; }
  // Every joint, End Sites included, a joint before its children; the only owner of the joints.
  const std::vector<std::shared_ptr<Joint>>& joints() const { return joints_; }
  void add_joint(std::shared_ptr<Joint> joint);
  uint32_t num_frames() const { return num_frames_; }
  void set_num_frames(uint32_t frames) { num_frames_ = frames; }
  double frame_time() const { return frame_time_; }
  void set_frame_time(double seconds) { frame_time_ = seconds; }
  uint32_t num_channels() const { return num_channels_; }
  void set_num_channels(uint32_t channels) { num_channels_ = channels; }

  // Matrices and positions of every frame for start and its descendants (the root when empty).
  void recalculate_joints_ltm(std::shared_ptr<Joint> start = nullptr);

 private:
  std::weak_ptr<Joint> root_joint_;
  std::vector<std::shared_ptr<Joint>> joints_;
  uint32_t num_frames_ = 0;
  double frame_time_ = 0.0;
  uint32_t num_channels_ = 0;
};

namespace utils {

enum Axis { X = 0, Y = 1, Z = 2 };

// Rotation by angle degrees; sines and cosines below float epsilon are exact zeros.
glm::mat4 rotation_matrix(float angle, Axis axis);
glm::mat4 rotate(const glm::mat4& m, float angle, Axis axis);
// m with v added to its translation; the upper 3x3 part does not act on v.
glm::mat4 translate(const glm::mat4& m, const glm::vec3& v);
std::string mat4tos(const glm::mat4& m);
std::string vec3tos(const glm::vec3& v);

}  // namespace utils

}  // namespace bvh
