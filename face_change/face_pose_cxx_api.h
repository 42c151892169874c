// The face-swap geometry exports with C++ symbols, declared for C++ hosts through kelo_cxx_api.h.
#pragma once

#include <vector>

#include "face_change/lvg_image.h"
#include "face_change/point_d.h"
#include "utils/kelo_api.h"

// a.x * b.y - a.y * b.x.
KELO_API float crossProduct(PointD a, PointD b);

// Four float planes of the RGBA image's size, plane c holding byte c of each pixel divided by 255.
// The image's rows are read `stride` bytes apart. Throws std::bad_alloc when the planes cannot be had.
KELO_API void SeparateChannels(std::vector<lvg::Image<float, 1, 4>>& planes,
                               const lvg::Image<unsigned char, 4, 4>& image);
