// BVH texts through the parser and, when one parses, through a BVH input processor as its header
// with one frame of its motion. A parsed model must hold its invariants: joints within the caps,
// a joint before its children, parents and children that agree, channel counts that add up and
// one list of values per joint and frame, each as long as the joint's channel list.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "modules/avt_components/rigging/bvh_input_processor.h"
#include "modules/avt_components/rigging/bvh_parser/bvh_parser.h"
#include "utils/log.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const char kInternalBonemap[] =
    R"({"Hips": {"index": 0}, "Spine": {"index": 1, "parentname": "Hips", "localpos": [0, 1, 0]}})";

void CheckModel(const bvh::Bvh& model) {
  const auto& joints = model.joints();
  Check(!joints.empty() && joints.size() <= bvh::Bvh_parser::kMaxJoints);
  Check(model.root_joint() == joints[0] && !joints[0]->parent());
  uint32_t channels = 0;
  std::unordered_set<const bvh::Joint*> seen;
  std::unordered_set<std::string> names;
  for (const auto& joint : joints) {
    channels += uint32_t(joint->channels_order().size());
    Check(joint->channels_order().size() <= size_t(bvh::Bvh_parser::kMaxChannels));
    const auto parent = joint->parent();
    Check(!parent || seen.count(parent.get()));  // registered before its children
    Check(joint->name() == "End Site" || names.insert(joint->name()).second);
    seen.insert(joint.get());
    Check(joint->channel_data().size() == model.num_frames());
    for (const auto& frame : joint->channel_data()) Check(frame.size() == joint->channels_order().size());
  }
  for (const auto& joint : joints)
    for (const auto& child : joint->children()) {
      const auto c = child.lock();
      Check(c && seen.count(c.get()) && c->parent() == joint);
    }
  Check(channels == model.num_channels());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kelo::Log::m_log_modules = 0;
    return true;
  }();
  (void)quiet;
  const std::string text = size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  bvh::Bvh model;
  if (bvh::Bvh_parser().parse(text, &model) != 0) return 0;
  CheckModel(model);
  model.recalculate_joints_ltm();
  for (const auto& joint : model.joints())
    Check(joint->ltm().size() == model.num_frames() && joint->pos().size() == model.num_frames());

  Controller::Rigging::BVHInputProcessor processor;
  processor.SetInternalSkeleton(std::vector<char>(kInternalBonemap, kInternalBonemap + sizeof kInternalBonemap - 1),
                                {});
  processor.enabled = true;
  if (!processor.SetSourceSkeleton(std::vector<char>(text.begin(), text.end()))) return 0;
  Check(processor.frame_size == int32_t(model.num_channels()));
  processor.SetSourceRetargetMapping({});
  std::vector<float> frame;
  for (const auto& joint : processor.bvh.joints()) {
    if (processor.bvh.num_frames() > 0) {
      const auto& values = joint->channel_data()[0];
      frame.insert(frame.end(), values.begin(), values.end());
    } else {
      frame.resize(frame.size() + joint->channels_order().size(), 0.0f);
    }
  }
  processor.FeedMotionFrame(frame);
  std::vector<float> results;
  processor.GetResults(results);
  Check(results.size() == 2 * 8);
  return 0;
}
