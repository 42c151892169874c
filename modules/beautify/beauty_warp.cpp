#include "modules/beautify/beauty_warp.h"

int BeautyWarp::LoadResource() { return 0; }
