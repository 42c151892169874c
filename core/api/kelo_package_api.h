/* C API of package keys and the disk cache. */
#pragma once

#include "utils/kelo_api.h"

/* Sets the keys that open package envelopes: the 32-byte secret-box key, the 32-byte Ed25519 root
 * public key and the 32-byte model-wrapping key. A null key (with size 0) is cleared. Returns 1, or
 * 0 when a size is wrong (nothing is changed then). Plain ZIP packages need no key. */
KELO_C_API int vkSetPackageKeys(const unsigned char* box_key, int box_key_size, const unsigned char* root_public_key,
                                int root_public_key_size, const unsigned char* model_key, int model_key_size);

/* Sets the directory of the disk cache; a null or empty path is refused. */
KELO_C_API void vkSetCacheDirectory(const char* dir);

/* Writes the entries of the loaded packages into the disk cache on a thread of its own. */
KELO_C_API void vkRunCache(void);
