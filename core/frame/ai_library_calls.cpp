/*
 * Forwards profiler, serialisation-folder and Hexagon delegate calls to the VKAI library; the two
 * section classes pair each start with a stop through their lifetime.
 */
#include "core/frame/ai_library_calls.h"

#include <vivazur.h>

#include "utils/log.h"

namespace kelo {

// The pointer is kept, not copied, and passed again at the stop, so the string must outlive the
// section object.
RootTimeProfile::RootTimeProfile(const char* name) : m_name(name) { VKAI_RootTimeProfileStart(m_name); }
RootTimeProfile::~RootTimeProfile() { VKAI_RootTimeProfileStop(m_name); }

StackTimeProfile::StackTimeProfile(const char* name) : m_name(name) { VKAI_StackTimeProfileStart(m_name); }
StackTimeProfile::~StackTimeProfile() { VKAI_StackTimeProfileStop(m_name); }

bool AISetSerializePath(const char* dir) {
  if (!dir) {
    KLOGE(LOG_MODULE_PIPE, "VKAI_SetSerializePath: null path");
    return false;
  }
  VKAI_SetSerializePath(dir);
  return true;
}

bool AIHexagonInitWithPath(const char* path) {
  if (!path) {
    KLOGE(LOG_MODULE_PIPE, "VKAI_TfliteHexagonInitWithPath: null path");
    return false;
  }
  VKAI_TfliteHexagonInitWithPath(path);
  return true;
}

void AIHexagonTearDown() { VKAI_TfliteHexagonTearDown(); }

}  // namespace kelo
