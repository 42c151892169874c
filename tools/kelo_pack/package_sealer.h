// Making packages: signing an archive, sealing it into an envelope, wrapping models, keys.
#pragma once

#include <filesystem>
#include <vector>

namespace kelo::pack {

using Bytes = std::vector<unsigned char>;

struct Signer {
  Bytes secret_key;   // Ed25519, 64 bytes (libsodium's layout: seed then public key)
  Bytes certificate;  // empty: the root key signs; else delegated public key and the root's signature of it
};

// The archive followed by its signature trailer. Throws std::runtime_error on bad keys.
Bytes SignArchive(const Bytes& archive, const Signer& signer, bool marked);
// [marker] nonce secretbox(content) under the 32-byte secret-box key.
Bytes SealEnvelope(const Bytes& content, const Bytes& box_key, bool marked);
// The delegated key and the root key's signature of it.
Bytes MakeCertificate(const Bytes& root_secret_key, const Bytes& delegated_public_key);
// nonce secretbox(model) under the 32-byte model-wrapping key.
Bytes WrapModel(const Bytes& model, const Bytes& model_key);

Bytes NewSecretKey();                                 // 32 random bytes
void NewSigningKey(Bytes& secret_key, Bytes& public_key);

// Every regular file under `dir`, by its path relative to `dir` ('/' separated, sorted), deflated.
Bytes ZipFolder(const std::filesystem::path& dir);

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace kelo::pack
