// One 2D texture of a given internal format, level 0 specified from pixels.
#pragma once

#include <cstdint>

// Filters and wraps set, level 0 from `pixels` (uninitialised when null, rows tightly packed),
// unbound afterwards; 0 on failure, with no name left allocated. A size the context cannot hold
// is refused before any GL call.
uint32_t glCreateTexture(int internalFormat, int width, int height, int filter, int wrapS, int wrapT,
                         void* pixels);
