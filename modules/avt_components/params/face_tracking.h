// The shared step of the face-tracking parameters and the avatar C API on a resolved instance.
#pragma once

#include <memory>

namespace Controller {

class Instance;

// The instance's face data source: 2 the host's records, 3 the controller bundle's default
// record, 1 (the face tracker) for any other type. False for a null instance.
bool SetInstanceFaceProcessorType_Impl(std::shared_ptr<Instance> instance, int type);

}  // namespace Controller
