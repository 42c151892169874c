// Version numbers, version text, commit time and the platform constants of this build.
#pragma once

#include <cstdint>
#include <string>

namespace kelo {

int32_t GetVersionMajor();
int32_t GetVersionMinor();
int32_t GetVersionFix();

// "8.10.0_ALL_<build id>_<AI library version>"; the characters stay valid until the next call.
const char* GetVersion();
// ISO 8601 commit time with its offset, fixed when the library is built.
const char* GetCommitTime();

class Platform {
 public:
  Platform();

  static std::string& BUILD;  // "release" or "debug"
  static std::string& ARCH;   // target platform tag: "linux" here
  static int32_t OPENGL_ES;  // 1 in a GL ES build
};

}  // namespace kelo
