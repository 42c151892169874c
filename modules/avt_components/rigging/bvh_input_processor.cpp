/*
 * Turns BVH motion into poses of the internal skeleton. The calls build on one another: the
 * internal skeleton comes first, then the BVH header, then the retarget mapping, and frames are
 * taken only after these and while enabled is set. Each frame becomes local transforms of the
 * source skeleton, is retargeted and is left in a buffer that a mutex guards for the reader.
 */
#include "modules/avt_components/rigging/bvh_input_processor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "modules/avt_components/rigging/bvh_parser/bvh_parser.h"
#include "utils/log.h"

namespace Controller::Rigging {

namespace {

constexpr float kHalfDegreeToRadians = 0.017453292f * 0.5f;
const glm::vec3 kXAxis(1, 0, 0), kYAxis(0, 1, 0), kZAxis(0, 0, 1);

// The unit quaternion of a turn by degrees about a unit axis.
glm::quat AxisTurn(float degrees, const glm::vec3& axis) {
  // A quaternion holds half the turn: 90 degrees about X gives h = 0.785, so w and x are both
  // about 0.707.
  const float h = degrees * kHalfDegreeToRadians;
  return glm::quat(std::cos(h), std::sin(h) * axis);
}

}  // namespace

// Builds a new skeleton object instead of changing the present one, so others that share the old
// pointer keep it as it was.
void BVHInputProcessor::SetInternalSkeleton(const std::vector<char>& bonemap,
                                            const std::vector<char>& retarget_config) {
  internal_skeleton.reset();
  internal_skeleton = std::make_shared<Skeleton>();
  internal_skeleton->InitFromBonemap(bonemap);
  internal_skeleton->SetRetargetConfig(retarget_config);
}

void BVHInputProcessor::SetInternalSkeleton(std::shared_ptr<Skeleton> skeleton) {
  internal_skeleton = std::move(skeleton);
}

bool BVHInputProcessor::SetSourceSkeleton(const std::vector<char>& bvh_text) {
  if (!internal_skeleton) {
    KLOGW(LOG_MODULE_AVT, "SetSourceSkeleton: before call this api, you must call SetInternalSkeleton first!");
    return false;
  }
  // The header is parsed into locals, and the members are replaced only after both the parse and
  // the skeleton have succeeded.
  bvh::Bvh parsed;
  bvh::Bvh_parser parser;
  if (parser.parse(std::string(bvh_text.begin(), bvh_text.end()), &parsed) != 0) {
    KLOGW(LOG_MODULE_AVT, "Parse the bvh file failed! Nothing happened!");
    return false;
  }
  // One bone per joint with channels, in joint order.
  SkeletonBoneInfoArray info;
  // The identity turn with w last, unlike the glm constructor, which takes w first. A BVH header
  // gives joints offsets but no rest rotation.
  const std::vector<float> rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  const std::vector<float> scale = {1.0f, 1.0f, 1.0f};
  int bones = 0;
  for (const auto& joint : parsed.joints()) {
    if (joint->channels_order().empty()) continue;
    const auto parent = joint->parent();
    const glm::vec3& offset = joint->offset();
    info.AddBone(bones++, joint->name(), parent ? parent->name() : std::string(), rotation,
                 {offset.x, offset.y, offset.z}, scale);
  }
  auto skeleton = std::make_shared<Skeleton>();
  skeleton->InitFromBoneInfoArray(info);
  // Kept apart from the parse failure: the header reads, but its joints make no skeleton (a joint
  // with channels under one without, whose bone it cannot name).
  if (!skeleton->Get()) {
    KLOGW(LOG_MODULE_AVT, "Build the source skeleton of the bvh file failed! Nothing happened!");
    return false;
  }
  bvh = std::move(parsed);
  frame_size = int32_t(bvh.num_channels());  // every joint was registered after its channel list
  source_skeleton = std::move(skeleton);
  // The mapping belonged to the previous source skeleton, so frames are refused until
  // SetSourceRetargetMapping is called again.
  source_mapping_ready = false;
  source_pose_.reserve(size_t(bones) * 8);
  return true;
}

bool BVHInputProcessor::SetSourceRetargetMapping(const std::vector<char>& mapping) {
  if (!source_skeleton || !internal_skeleton) {
    KLOGW(LOG_MODULE_AVT,
          "SetSourceRetargetMapping: before call this api, you must call SetInternalSkeleton and "
          "SetSourceSkeleton first!");
    return false;
  }
  source_skeleton->SetRetargetConfig(mapping);
  source_mapping_ready = true;
  source_skeleton->AdjustBindPoseAs(*internal_skeleton);
  return true;
}

bool BVHInputProcessor::FeedMotionFrame(const std::vector<float>& motion_frame) {
  if (!enabled) {
    KLOGW(LOG_MODULE_AVT, "RiggingBVHInputProcesor hasn't been enabled!");
    return false;
  }
  if (!source_skeleton || !source_mapping_ready || !internal_skeleton) {
    KLOGW(LOG_MODULE_AVT, "BVHInputProcesor::Process source_skeleton/internal_skeleton hasn't been inited!");
    return false;
  }
  // Matching the channel total is what keeps the index k inside the frame below. On a refusal the
  // pose already in the source skeleton is retargeted again, so the results are still renewed
  // although the call returns false.
  if (motion_frame.size() != size_t(frame_size)) {
    KLOGW(LOG_MODULE_AVT,
          "BVHInputProcesor::Process motion_frame' size must be {}, return the previous pose as default!",
          frame_size);
    RetargetSourcePose();
    return false;
  }
  // Checked before anything is written, so one bad number cannot leave a half-updated pose.
  if (!std::all_of(motion_frame.begin(), motion_frame.end(), [](float v) { return std::isfinite(v); })) {
    KLOGW(LOG_MODULE_AVT,
          "BVHInputProcesor::Process motion_frame holds a value that isn't finite, return the previous pose as "
          "default!");
    RetargetSourcePose();
    return false;
  }
  source_pose_.clear();
  size_t k = 0;
  for (const auto& joint : bvh.joints()) {
    const std::vector<bvh::Joint::Channel>& channels = joint->channels_order();
    if (channels.empty()) continue;
    // A position value replaces its offset component; rotations compose in channel order.
    glm::vec3 t = joint->offset();
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    // Each turn is multiplied on the right, so channels listed as Z, X, Y give q = Z * X * Y.
    for (bvh::Joint::Channel channel : channels) {
      const float v = motion_frame[k++];
      switch (channel) {
        case bvh::Joint::XPOSITION: t.x = v; break;
        case bvh::Joint::YPOSITION: t.y = v; break;
        case bvh::Joint::ZPOSITION: t.z = v; break;
        case bvh::Joint::XROTATION: q = q * AxisTurn(v, kXAxis); break;
        case bvh::Joint::YROTATION: q = q * AxisTurn(v, kYAxis); break;
        case bvh::Joint::ZROTATION: q = q * AxisTurn(v, kZAxis); break;
      }
    }
    // Eight floats per bone: position, quaternion with w last, and a scale of 1. Bones follow the
    // same order, and skip the same joints without channels, as when the skeleton was built.
    source_pose_.insert(source_pose_.end(), {t.x, t.y, t.z, q.x, q.y, q.z, q.w, 1.0f});
  }
  source_skeleton->SetLocalTRS(source_pose_);
  source_skeleton->UpdateGlobalPose();
  RetargetSourcePose();
  return true;
}

void BVHInputProcessor::RetargetSourcePose() {
  internal_skeleton->RetargetFrom(*source_skeleton, false);
  retargeted_.clear();
  internal_skeleton->GetMocapRTS(retargeted_);
  // The retargeting runs before the lock is taken, so a reader waits only for the swap. The swap
  // also hands the old buffer back for the next frame.
  std::lock_guard<std::mutex> lock(results_mutex);
  results.swap(retargeted_);
}

// Copies the pose and leaves it stored, so a second call without a new frame in between returns
// the same pose.
void BVHInputProcessor::GetResults(std::vector<float>& out) {
  std::lock_guard<std::mutex> lock(results_mutex);
  if (&out != &results) out = results;
}

}  // namespace Controller::Rigging
