#pragma once

#include <cstddef>
#include <cstdint>

// Reads one input (header text, a zero byte, the blob) through every mesh and blendshape
// reader and evaluates whatever they accept.
int MeshFuzzOne(const uint8_t* data, size_t size);
void MeshFuzzQuietLogs();
