// Dynamic-bone descriptions over a skeleton: one input is a skeleton text, a zero byte, then a
// description. A load either registers a controller that steps, refreshes, switches its groups
// and dumps, or registers nothing; a failed load leaves the registry as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "animator/api/animator_registries.h"
#include "animator/dynamic_bone/dynamic_bone_controller.h"
#include "core/api/kelo_animator_api.h"
#include "fuzz/input_parts.h"
#include "utils/log.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelo::Log::Instance()->SetLogLevel(6);  // every refused key logs
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  const std::string skeleton = kelo::fuzz::NextPart<std::string>(at, end);
  const std::string description(at, end);

  const unsigned int tree = CreateBone(skeleton.c_str());
  Check(tree != 0);
  BoneLocalToGlobal(tree);
  auto& registry = animator::DynamicBoneControllerGroup();
  const size_t before = registry.size();
  const unsigned int controller = CreateDynamicBoneControllerWithJson(tree, description.c_str());
  if (controller == 0) {
    Check(registry.size() == before);
  } else {
    Check(registry.count(controller) == 1);
    for (int frame = 0; frame < 3; ++frame) {
      Check(PreUpdateDynamicBoneController(controller) == 1);
      Check(BoneLocalToGlobal(tree) == 1);
      Check(UpdateDynamicBoneController(controller, 0.05 * frame) == 1);
      Check(BoneGlobalToDelta(tree) == 1);
    }
    Check(SetTeleportModeDynamicBoneController(controller, 1) == 1);
    Check(UpdateDynamicBoneController(controller, 0.1) == 1);
    Check(SpecialBoneDataEnableDynamicBoneController(controller, "skirt") == 1);
    Check(SpecialBoneDataDisableAllDynamicBoneController(controller) == 1);
    Check(ResetParticlesPositionDynamicBoneController(controller) == 1);
    Check(RefreshDynamicBoneController(controller) == 1);
    Check(PrintDynamicBoneController(controller, 4) == 1);
    Check(DeleteDynamicBoneController(controller) == 1);
  }
  Check(DeleteBone(tree) == 1);
  return 0;
}
