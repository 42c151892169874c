// Model creation and release: processors by AI-type code, with their creation settings.
#include "modules/vkai_wrapper/vkai_pipeline.h"

#include "modules/vkai_wrapper/vkai_types.h"

namespace {
// Cast to int32_t so the constants can be case labels and be compared with the plain integer codes
// that callers pass.
constexpr int32_t kFace = int32_t(kelo::VKAITYPE_FACEPROCESSOR);
constexpr int32_t kHand = int32_t(kelo::VKAITYPE_HANDGESTURE);
constexpr int32_t kHuman = int32_t(kelo::VKAITYPE_HUMAN_PROCESSOR);
}  // namespace

// Deletes the processor of a kind with m_process_mutex held. Releasing the face or human model
// forgets the results and the configuration, as a camera change does.
void VkAIPipeline::DeleteProcessor(int32_t ai_type) {
  // Taken second, after the caller's m_process_mutex. std::mutex is not recursive, so a caller
  // that already held m_handle_mutex would deadlock here.
  std::lock_guard<std::mutex> handles(m_handle_mutex);
  switch (ai_type) {
    case kHand:
      if (m_hand_processor) VKAI_DeleteHandProcessor(m_hand_processor);
      m_hand_processor = nullptr;
      break;
    case kHuman:
      // Leaving early also skips OnCameraChange, so loading the first human model does not discard
      // results the other processors have produced.
      if (!m_human_processor) break;
      VKAI_DeleteHumanProcessor(m_human_processor);
      // Runs with both m_process_mutex and m_handle_mutex held, so OnCameraChange must not lock
      // either of them.
      OnCameraChange();
      m_human_processor = nullptr;
      KLOGI(LOG_MODULE_KELO_VKAI, "{}: VKAI_DeleteHumanProcessor", "ReleaseModel");
      break;
    case kFace:
      if (!m_face_processor) break;
      VKAI_DeleteFaceProcessor(m_face_processor);
      OnCameraChange();
      m_face_processor = nullptr;
      KLOGI(LOG_MODULE_KELO_VKAI, "{}: VKAI_DeleteFaceProcessor", "ReleaseModel");
      break;
    default:
      break;
  }
}

// A processor of the kind that is already loaded is released first, so its handle never leaks.
bool VkAIPipeline::CreateModel(int32_t ai_type, const std::vector<uint8_t>& bytes) {
  // Held until return, so no processing run can start between deleting the old processor and
  // storing the new one.
  std::lock_guard<std::mutex> lock(m_process_mutex);
  KLOGD(LOG_MODULE_KELO_VKAI, "VkAIWrapper::AIOnDemandCreateModel(aitype:{})", ai_type);
  const void* data = bytes.data();
  const int size = int(bytes.size());
  switch (ai_type) {
    case kHuman: {
      // The old processor goes before the new bundle is tried. If the bundle then fails to load,
      // the kind stays unloaded; there is no fallback to the previous model.
      DeleteProcessor(kHuman);
      VKAI_HumanProcessor* human =
          VKAI_NewHumanProcessorFromBundleWithConfig(data, size, m_human_model_config.load(), m_human_algorithm_config.load());
      {
        // Only the assignment is guarded. Building the processor happens outside this lock, so
        // direct settings and the Is...Create queries need not wait for it; meanwhile they find
        // the kind unloaded.
        std::lock_guard<std::mutex> handles(m_handle_mutex);
        m_human_processor = human;
      }
      if (!human) {
        KLOGE(LOG_MODULE_KELO_VKAI, "Human Processor bundle is corrupted.");
        return false;
      }
      KLOGI(LOG_MODULE_KELO_VKAI, "{}: VKAI_NewHumanProcessorFromBundleWithConfig({},{})", "CreateModel",
            m_human_model_config.load(), m_human_algorithm_config.load());
      // A starting value only: SetConfigByAiType sets another scene state when the mask has a
      // human mode that carries one.
      VKAI_HumanProcessorSetSceneState(human, VKAI_SCENE_STATE_IMAGE_SLIM);
      return true;
    }
    case kHand: {
      DeleteProcessor(kHand);
      VKAI_HandProcessor* hand = VKAI_NewHandProcessorFromBundle(data, size);
      {
        std::lock_guard<std::mutex> handles(m_handle_mutex);
        m_hand_processor = hand;
      }
      if (!hand) {
        KLOGE(LOG_MODULE_KELO_VKAI, "Hand Gesture Detection bundle is corrupted.");
        return false;
      }
      return true;
    }
    case kFace: {
      DeleteProcessor(kFace);
      // The model config is stored as a plain int32_t and cast back here. If it was never set, its
      // initial -1 is what the library receives.
      VKAI_FaceProcessor* face = VKAI_NewFaceProcessorFromBundleWithConfig(
          data, size, VKAIFACEMODELCONFIG(m_face_model_config.load()), m_face_algorithm_config.load());
      {
        std::lock_guard<std::mutex> handles(m_handle_mutex);
        m_face_processor = face;
      }
      if (!face) {
        KLOGE(LOG_MODULE_KELO_VKAI, "Face Processor bundle is corrupted.");
        return false;
      }
      KLOGI(LOG_MODULE_KELO_VKAI, "{}: VKAI_NewFaceProcessorFromBundleWithConfig", "CreateModel");
      VKAI_FaceProcessorResetModules(face);
      return true;
    }
    // These codes fail without a log entry, unlike the unknown codes handled below.
    case 2048:
    case 4096:
    case 65536:
    case 131072:
      return false;
    default:
      KLOGE(LOG_MODULE_KELO_VKAI, "CreateModel undefined aitype");
      return false;
  }
}

bool VkAIPipeline::ReleaseModel(int32_t ai_type) {
  std::lock_guard<std::mutex> lock(m_process_mutex);
  // False means an unknown code. A known kind returns true even when none of its processors was
  // loaded, so releasing twice is harmless.
  if (ai_type != kFace && ai_type != kHand && ai_type != kHuman) return false;
  DeleteProcessor(ai_type);
  return true;
}

// Handles change under both mutexes, so the handle mutex alone answers without waiting for a run.
bool VkAIPipeline::IsFaceProcessCreate() {
  // The answer is a snapshot: another thread may load or release the model as soon as the lock is
  // dropped.
  std::lock_guard<std::mutex> lock(m_handle_mutex);
  return m_face_processor != nullptr;
}

bool VkAIPipeline::IsHandProcessCreate() {
  std::lock_guard<std::mutex> lock(m_handle_mutex);
  return m_hand_processor != nullptr;
}

bool VkAIPipeline::IsHumanProcessCreate() {
  std::lock_guard<std::mutex> lock(m_handle_mutex);
  return m_human_processor != nullptr;
}
