// Face answers of the context, taken from the AI wrapper's current result.
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"

int KeloContext::GetFaceIdentifier(int i) { return VkAIWrapper::Instance().GetFaceIdentifier(i); }

int KeloContext::GetIsTrackDataValid() { return VkAIWrapper::Instance().IsTrackDataValid(); }
