// The AI wrapper singleton, as far as the context's GL release reaches it. Its mask textures
// arrive with the wrapper's mask functions; until then it holds no GL object.
#pragma once

class VkAIWrapper {
 public:
  static VkAIWrapper& Instance();

  // Releases the mask textures and zeroes their recorded names.
  void OnDeviceLost();

  VkAIWrapper(const VkAIWrapper&) = delete;
  VkAIWrapper& operator=(const VkAIWrapper&) = delete;

 private:
  VkAIWrapper() = default;
};
