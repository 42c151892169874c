// The local matrices of a JSON bone map flattened into one array, 16 floats per bone.
#pragma once

#include <string>
#include <vector>

// Bones in ascending byte-wise order of their names, each "localMat" copied as written (16
// numbers, not transposed). False, with `out` empty, when the root is not an object (logged) or a
// bone has no "localMat" of exactly 16 numbers. Text that is not JSON, a "localMat" that is no
// list or holds other values raises the JSON library's error.
bool ExtractAllLocalMatFromBoneMap(const std::string& text, std::vector<float>& out);
