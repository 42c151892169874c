#include "modules/vkai_wrapper/vkai_wrapper.h"

VkAIWrapper& VkAIWrapper::Instance() {
  static VkAIWrapper* instance = new VkAIWrapper();
  return *instance;
}

void VkAIWrapper::OnDeviceLost() {}
