// The 64-byte digest a package signature covers (see package_format.h): SHA-512 of the content,
// or with the marker, SHA-512 over the SHA-512 of each chunk. Header-only, so the packing tools
// sign with the same code the library verifies with.
#pragma once

#include <sodium.h>

#include <algorithm>
#include <cstddef>

#include "common/package_format.h"

namespace CVeraRUD::package {

inline void ContentDigest(const unsigned char* data, size_t size, bool marked, unsigned char digest[kDigestSize]) {
  if (!marked) {
    crypto_hash_sha512(digest, data, size);
    return;
  }
  crypto_hash_sha512_state state;
  crypto_hash_sha512_init(&state);
  unsigned char chunk_digest[kDigestSize];
  for (size_t at = 0; at < size; at += kChunkSize) {
    crypto_hash_sha512(chunk_digest, data + at, std::min(kChunkSize, size - at));
    crypto_hash_sha512_update(&state, chunk_digest, sizeof(chunk_digest));
  }
  crypto_hash_sha512_final(&state, digest);
}

}  // namespace CVeraRUD::package
