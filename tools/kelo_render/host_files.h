// The files kelo-render reads and writes. Each failure comes with the system's reason ("No such
// file or directory", "Permission denied", "Is a directory"), and the output is checked before the
// first frame, so a run that could not keep its picture does not render it first.
#pragma once

#include <string>
#include <vector>

#include "file_read.h"  // ReadWholeFile

// Whether a file can be written at path: its folder exists and is a folder, and neither it nor
// a file already there refuses writing. False with the reason. Writes nothing.
bool OutputWritable(const std::string& path, std::string& reason);

// The RGBA picture as PNG at path; false with the reason.
bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& reason);
