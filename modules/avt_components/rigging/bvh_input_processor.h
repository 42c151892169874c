// Drives an avatar from BVH motion fed by the host: a BVH header becomes a source skeleton, each
// motion frame a pose of it, retargeted onto the internal human skeleton (the skeleton body
// tracking reports in). The retargeted pose waits for the avatar main loop's GetResults.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "modules/avt_components/rigging/bvh_parser/bvh.h"
#include "modules/avt_components/rigging/rigging_skeleton.h"

namespace Controller::Rigging {

class BVHInputProcessor {
 public:
  BVHInputProcessor() = default;
  BVHInputProcessor(const BVHInputProcessor&) = delete;
  BVHInputProcessor& operator=(const BVHInputProcessor&) = delete;

  void SetInternalSkeleton(const std::vector<char>& bonemap, const std::vector<char>& retarget_config);
  void SetInternalSkeleton(std::shared_ptr<Skeleton> skeleton);
  // False when the header is refused; the previous header, source skeleton and mapping then stay.
  bool SetSourceSkeleton(const std::vector<char>& bvh_text);
  // False (and nothing changes) without a source and an internal skeleton.
  bool SetSourceRetargetMapping(const std::vector<char>& mapping);
  // One value per channel of the header's joints, in header order. False when the frame was not
  // taken (the processor disabled or not configured, a wrong count or a value not finite).
  bool FeedMotionFrame(const std::vector<float>& motion_frame);
  // The last retargeted pose; empty before the first.
  void GetResults(std::vector<float>& out);

  std::shared_ptr<Skeleton> source_skeleton;
  bool source_mapping_ready = false;
  std::shared_ptr<Skeleton> internal_skeleton;
  bvh::Bvh bvh;
  int32_t frame_size = 0;
  bool enabled = false;

 private:
  // Retargets the source skeleton's current pose and stores the result.
  void RetargetSourcePose();

  std::vector<float> results;
  std::mutex results_mutex;
  // Reused every frame, so a warm frame allocates nothing.
  std::vector<float> source_pose_;
  std::vector<float> retargeted_;
};

}  // namespace Controller::Rigging
