// Byte layout of the package envelope, shared by the reader and the packing tool.
//
// envelope  = [marker F3 5B 06 12] nonce(24) secretbox(content)     (XSalsa20-Poly1305)
// content   = archive trailer
// trailer   = signature(64) kind(1) "KSIG"                                  kind 1: root key
//           = delegated_pk(32) root_sig_of_pk(64) signature(64) kind(1) "KSIG"   kind 2
// signature = Ed25519 over the 64-byte digest of the archive: SHA-512 of the archive, or, in the
//             marked form, SHA-512 of the concatenated SHA-512s of each 1 MiB chunk.
// wrapped model = nonce(24) secretbox(model) under the model-wrapping key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CVeraRUD::package {

constexpr unsigned char kMarker[4] = {0xF3, 0x5B, 0x06, 0x12};
constexpr unsigned char kZipHeader[4] = {'P', 'K', 3, 4};  // how a plain ZIP package begins
constexpr unsigned char kTag[4] = {'K', 'S', 'I', 'G'};
constexpr size_t kNonceSize = 24;
constexpr size_t kMacSize = 16;
constexpr size_t kKeySize = 32;           // secret-box, model-wrapping and public keys
constexpr size_t kSecretSignKeySize = 64; // Ed25519 secret key as libsodium stores it
constexpr size_t kSignatureSize = 64;
constexpr size_t kDigestSize = 64;
constexpr size_t kChunkSize = size_t{1} << 20;
constexpr size_t kCertificateSize = kKeySize + kSignatureSize;
constexpr size_t kFooterSize = kSignatureSize + 1 + sizeof(kTag);
constexpr uint8_t kKindRoot = 1;
constexpr uint8_t kKindDelegated = 2;

}  // namespace CVeraRUD::package
