// The one translation unit that compiles stb_image (Debian's header-only copy): the image decoders
// and the package reader's raw inflate. Compiled here rather than linked from libstb so that the
// sanitizer and fuzzing builds instrument it too.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
