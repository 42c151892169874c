// Codes by which the C API's AI query selects a human or hand value.
#pragma once

namespace kelo::ai {

enum AIParams : int {
  AI_HUMAN_RECT = 11,
  AI_HUMAN_TRACK_ID = 12,
  AI_HUMAN_JOINT2DS = 13,
  AI_HUMAN_JOINT3DS = 14,
  AI_HUMAN_MASK_W = 15,
  AI_HUMAN_MASK_H = 16,
  AI_HUMAN_MASK = 17,
  AI_HAND_RECT = 18,
  AI_HAND_TYPE = 19,
  AI_HAND_SCORE = 20,
  AI_HAND_ID = 21,
};

}  // namespace kelo::ai
