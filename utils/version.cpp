/*
 * Assembles the version and commit texts from build-stamp macros and sets the platform constants
 * during static initialisation. Each text getter refills its own shared string and returns a
 * pointer into it, so calls to the same getter must not overlap between threads.
 */
#include "utils/version.h"

#include "kelo_build_stamp.h"
#include "vivazur.h"

namespace kelo {

namespace {
// Allocated once and never destroyed, so the text stays readable during process exit.
auto& kelo_version = *new std::string();
auto& kelo_commit_time = *new std::string();
}  // namespace

int32_t GetVersionMajor() { return KELO_VERSION_MAJOR; }
int32_t GetVersionMinor() { return KELO_VERSION_MINOR; }
int32_t GetVersionFix() { return KELO_VERSION_FIX; }

const char* GetVersion() {
  kelo_version = std::to_string(GetVersionMajor()) + "." + std::to_string(GetVersionMinor()) + "." +
                 std::to_string(GetVersionFix()) + "_";
  kelo_version += "ALL_";
  kelo_version += KELO_BUILD_ID;
  kelo_version += "_";
  const char* ai = VKAI_Version();
  // A null AI version leaves the text ending in "_".
  if (ai) kelo_version += ai;
  return kelo_version.c_str();
}

const char* GetCommitTime() {
  kelo_commit_time = KELO_COMMIT_TIME;
  return kelo_commit_time.c_str();
}

std::string& Platform::BUILD = *new std::string();
std::string& Platform::ARCH = *new std::string();
int32_t Platform::OPENGL_ES = 0;

Platform::Platform() {
  BUILD = "release";
  ARCH = "linux";
}

namespace {
// Constructed after the static strings above (same translation unit, later definition).
Platform g_platform;
}  // namespace

}  // namespace kelo
