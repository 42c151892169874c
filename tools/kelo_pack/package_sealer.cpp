/*
 * Builds the signed and encrypted byte layouts of a package with libsodium. SignArchive appends a
 * trailer to the archive, and SealEnvelope then encrypts that result; MakeCertificate yields the
 * certificate a Signer may carry. Key sizes are checked before use, because the libsodium calls
 * take bare key pointers without lengths.
 */
#include "package_sealer.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "common/package_digest.h"
#include "common/package_format.h"

namespace kelo::pack {
namespace pf = CVeraRUD::package;
namespace {

void Init() {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure and
  // repeated calls do no harm.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

void CheckSize(const Bytes& b, size_t size, const char* what) {
  if (b.size() != size)
    throw std::runtime_error(std::string(what) + " must be " + std::to_string(size) + " bytes, got " +
                             std::to_string(b.size()));
}

Bytes Box(const Bytes& message, const Bytes& key, const char* what) {
  Init();
  CheckSize(key, pf::kKeySize, what);
  Bytes out(pf::kNonceSize + pf::kMacSize + message.size());
  // The nonce is drawn anew for each box, since one key must not meet the same nonce twice, and
  // stands in front because opening needs it. The MAC and ciphertext follow.
  randombytes_buf(out.data(), pf::kNonceSize);
  crypto_secretbox_easy(out.data() + pf::kNonceSize, message.data(), message.size(), out.data(), key.data());
  return out;
}

}  // namespace

// The result is the archive, the certificate if there is one, the signature, one kind byte and the
// tag, in that order.
Bytes SignArchive(const Bytes& archive, const Signer& signer, bool marked) {
  Init();
  CheckSize(signer.secret_key, pf::kSecretSignKeySize, "signing key");
  Bytes out = archive;
  const bool delegated = !signer.certificate.empty();
  if (delegated) {
    CheckSize(signer.certificate, pf::kCertificateSize, "certificate");
    // libsodium keeps the public key in the second half of the secret key.
    if (std::memcmp(signer.certificate.data(), signer.secret_key.data() + 32, pf::kKeySize) != 0)
      throw std::runtime_error("the certificate is for another key");
    out.insert(out.end(), signer.certificate.begin(), signer.certificate.end());
  }
  unsigned char digest[pf::kDigestSize];
  // The digest takes in the archive and the marked flag, but not the certificate appended above,
  // which carries the root's own signature.
  pf::ContentDigest(archive.data(), archive.size(), marked, digest);
  unsigned char signature[pf::kSignatureSize];
  crypto_sign_detached(signature, nullptr, digest, sizeof(digest), signer.secret_key.data());
  out.insert(out.end(), signature, signature + sizeof(signature));
  out.push_back(delegated ? pf::kKindDelegated : pf::kKindRoot);
  out.insert(out.end(), pf::kTag, pf::kTag + sizeof(pf::kTag));
  return out;
}

Bytes SealEnvelope(const Bytes& content, const Bytes& box_key, bool marked) {
  Bytes box = Box(content, box_key, "secret-box key");
  if (!marked) return box;
  Bytes out(pf::kMarker, pf::kMarker + sizeof(pf::kMarker));
  out.insert(out.end(), box.begin(), box.end());
  return out;
}

Bytes MakeCertificate(const Bytes& root_secret_key, const Bytes& delegated_public_key) {
  Init();
  CheckSize(root_secret_key, pf::kSecretSignKeySize, "root signing key");
  CheckSize(delegated_public_key, pf::kKeySize, "delegated public key");
  Bytes out = delegated_public_key;
  out.resize(pf::kCertificateSize);
  // The signature lands right behind the public key it covers. The key's bytes are signed
  // directly, without the ContentDigest step that archives go through.
  crypto_sign_detached(out.data() + pf::kKeySize, nullptr, delegated_public_key.data(), pf::kKeySize,
                       root_secret_key.data());
  return out;
}

Bytes WrapModel(const Bytes& model, const Bytes& model_key) { return Box(model, model_key, "model key"); }

Bytes NewSecretKey() {
  Init();
  Bytes key(pf::kKeySize);
  crypto_secretbox_keygen(key.data());
  return key;
}

void NewSigningKey(Bytes& secret_key, Bytes& public_key) {
  Init();
  secret_key.resize(crypto_sign_SECRETKEYBYTES);
  public_key.resize(crypto_sign_PUBLICKEYBYTES);
  crypto_sign_keypair(public_key.data(), secret_key.data());
}

}  // namespace kelo::pack
