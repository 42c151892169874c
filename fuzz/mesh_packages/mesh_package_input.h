// The form of one mesh-package fuzz input: the package's text files in the order of kFiles,
// each followed by a zero byte (an empty part leaves the file out), then the bytes of
// "avatar.bin" to the end of the input.
#pragma once

namespace kelo::fuzz {

inline constexpr const char* kMeshPackageFiles[] = {
    "builtin_info.json", "globals.json",          "materials.json",   "deformationConfig.json",
    "info.json",         "expressionConfig.json", "boneMap_new.json", "trigger.json",
    "avatar.json",
};

}  // namespace kelo::fuzz
