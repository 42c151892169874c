// What the AI wrapper reads of the context for a frame: the input buffer orientation, the
// input size, the frame's AI-type demand, the detector input image and the current item's
// package files. The frame driver fills it before inference.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "utils/cnn_input.h"

struct VkAIBufferMatrix {
  int rotation_mode = 0;
  int flip_x = 0;
  int flip_y = 0;
  bool enabled = false;
};

struct VkAIFrameContext {
  VkAIBufferMatrix buf_mat;
  int input_width = 0;
  int input_height = 0;
  uint64_t ai_type = 0;
  TDetectorInputImage detector_input{};
  // Reads a file of the current item's package; false when there is no such file.
  std::function<bool(const std::string& name, std::vector<uint8_t>& bytes)> read_package_file;
};
