// One frame as the frame driver hands it to the AI wrapper. Writers start from a zeroed record.
#pragma once

#include <cstdint>

struct PipelineContext {
  uint64_t ai_type = 0;
  int rotation_mode = 0;
  int pixel_format = 0;
  int width = 0;
  int height = 0;
  const uint8_t* plane0 = nullptr;
  int stride0 = 0;
  const uint8_t* plane1 = nullptr;
  int stride1 = 0;
  const uint8_t* plane2 = nullptr;
  int stride2 = 0;
};
