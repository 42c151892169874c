/* The umbrella header alone, as a C99 host includes it: it must compile with no extension. */
#include "core/api/kelo.h"

int main(void) { return vkGetVersion() ? 0 : 1; }
