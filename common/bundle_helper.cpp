#include "common/bundle_helper.h"

#include <sodium.h>

#include <cstring>
#include <string>

#include "common/package_digest.h"
#include "common/package_format.h"
#include "common/package_keys.h"
#include "utils/log.h"

namespace CVeraRUD {
namespace {

// sodium_init returns 0 the first time, 1 when already initialised and -1 on failure, hence the
// test for >= 0. It is tried once per process, and a failure is remembered.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) KLOGE(LOG_MODULE_PIPE, "libsodium failed to initialise");
  return ready;
}

// The size is tested first so that memcmp never reads past the end of a short buffer.
bool HasMarker(const unsigned char* data, size_t size) {
  return size >= sizeof(package::kMarker) && std::memcmp(data, package::kMarker, sizeof(package::kMarker)) == 0;
}

bool HasZipHeader(const unsigned char* data, size_t size) {
  return size >= sizeof(package::kZipHeader) &&
         std::memcmp(data, package::kZipHeader, sizeof(package::kZipHeader)) == 0;
}

constexpr const char kKeysNotSet[] = "package keys not set";

// What a package that does not open is, told by how it begins. Missing keys are named only where
// keys could have opened it: a marked envelope. An unmarked envelope cannot be told from other
// bytes, so those are named as neither kind of package whether or not keys are set.
std::string Unopened(const unsigned char* data, size_t size, bool keys_missing) {
  if (HasZipHeader(data, size)) return "package is a plain ZIP archive, not an envelope";
  if (HasMarker(data, size))
    return keys_missing ? std::string("package envelope does not open: ") + kKeysNotSet
                        : "package envelope does not open under the package keys";
  return "package is neither a ZIP archive nor an envelope that opens under the package keys";
}

// Null and negative sizes are handled before the cast to size_t, which would turn -1 into a huge
// length for HasZipHeader.
std::string TooShort(const unsigned char* data, int size) {
  if (!data) return "package data is null";
  if (size < 0) return fmt::format("package size {} is negative", size);
  return fmt::format("package of {} bytes is too short: {}fewer than the 32 bytes of an envelope", size,
                     HasZipHeader(data, size_t(size)) ? "" : "not a ZIP archive, and ");
}

// kNotAuthentic also covers input too short to hold a box and a libsodium that failed to
// initialise.
enum class Box { kOpened, kKeysMissing, kNotAuthentic };

// Opens nonce || box under `which`; anything but kOpened leaves `out` empty.
Box OpenBox(const unsigned char* data, size_t size, PackageKeys::Which which, std::vector<unsigned char>& out) {
  out.clear();
  ScopedKey key;
  // Asked before the size is looked at, so missing keys are reported even when the input is also
  // too short.
  if (!PackageKeys::Instance().Get(which, key.key)) return Box::kKeysMissing;
  // The minimum is 24 + 16 = 40 bytes; without this test the subtractions below would wrap around.
  // Exactly 40 bytes can open to empty content.
  if (size < package::kNonceSize + package::kMacSize || !SodiumReady()) return Box::kNotAuthentic;
  const unsigned char* nonce = data;
  const unsigned char* box = data + package::kNonceSize;
  const size_t box_size = size - package::kNonceSize;
  // The plaintext is shorter than the box by the 16-byte MAC: 100 bytes in leave a box of 76 and
  // 60 bytes out.
  out.resize(box_size - package::kMacSize);
  if (crypto_secretbox_open_easy(out.data(), box, box_size, nonce, key.key.data()) != 0) {
    // Wiped before clear(), which resets the size but leaves the old bytes in the vector's memory.
    sodium_memzero(out.data(), out.size());
    out.clear();
    return Box::kNotAuthentic;
  }
  return Box::kOpened;
}

}  // namespace

bool BundleHelper::ContainMagicCode(const std::string& bytes) {
  return HasMarker(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

int BundleHelper::DecryptObfuscatedPackageAndVerify(const unsigned char* data, int size,
                                                    std::vector<unsigned char>& out, std::string* refusal) {
  KLOGD(LOG_MODULE_PIPE, "enter DecryptObfuscatedPackage size:{}", size);
  out.clear();
  if (!data || size < 32) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, TooShort(data, size));
    return VK_ERROR_TOO_SHORT;
  }
  // With a marker the nonce starts at offset 4, without one at offset 0. The marker is not part of
  // the box, so leaving it in would make the open fail.
  const size_t skip = HasMarker(data, size_t(size)) ? sizeof(package::kMarker) : 0;
  const Box box = OpenBox(data + skip, size_t(size) - skip, PackageKeys::kBox, out);
  if (box != Box::kOpened) {
    // Passes the whole input and not the part after the marker, since the message is chosen by how
    // the package begins.
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, Unopened(data, size_t(size), box == Box::kKeysMissing));
    return VK_ERROR_NOT_AUTHENTIC;
  }
  return VK_SUCCESS;
}

void BundleHelper::ContentDigest(const unsigned char* data, size_t size, bool marked, unsigned char digest[64]) {
  package::ContentDigest(data, size, marked, digest);
}

// Reads the trailer backwards from the end of the buffer. `marked` is only read, and it must match
// how the package was signed, or the digest differs and the signature is refused.
int BundleHelper::VerifySignature(const std::vector<unsigned char>& bytes, int& marked, std::string* refusal) {
  using namespace package;
  const size_t n = bytes.size();
  if (n < kFooterSize || std::memcmp(bytes.data() + n - sizeof(kTag), kTag, sizeof(kTag)) != 0) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, "package has no signature trailer");
    return 0;
  }
  // The footer is 64 + 1 + 4 = 69 bytes. For 1000 bytes the tag is at 996, the kind at 995 and the
  // signature at 931, which is also the content size for a root signature.
  const uint8_t kind = bytes[n - sizeof(kTag) - 1];
  const unsigned char* signature = bytes.data() + n - kFooterSize;
  size_t content_size = n - kFooterSize;
  ScopedKey root;
  if (!PackageKeys::Instance().Get(PackageKeys::kRootPublic, root.key)) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, std::string("package signature not checked: ") + kKeysNotSet);
    return 0;
  }
  if (!SodiumReady()) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, "package signature not checked: libsodium failed to initialise");
    return 0;
  }

  const unsigned char* signer = root.key.data();
  if (kind == kKindDelegated) {
    if (content_size < kCertificateSize) {
      KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, "package signature trailer is cut short");
      return 0;
    }
    // The delegated key and the root's signature over it take 96 bytes before the signature. In
    // the 1000-byte example the content shrinks to 835 bytes, so the digest leaves the certificate
    // out.
    content_size -= kCertificateSize;
    const unsigned char* delegated = bytes.data() + content_size;
    // The root key must vouch for the delegated key before that key is accepted as signer. The
    // signed message is just the 32 key bytes.
    if (crypto_sign_verify_detached(delegated + kKeySize, delegated, kKeySize, root.key.data()) != 0) {
      KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, "package signing key is not delegated by the root key");
      return 0;
    }
    signer = delegated;
  } else if (kind != kKindRoot) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, fmt::format("package signature of unknown kind {}", kind));
    return 0;
  }
  unsigned char digest[kDigestSize];
  ContentDigest(bytes.data(), content_size, marked != 0, digest);
  if (crypto_sign_verify_detached(signature, digest, sizeof(digest), signer) != 0) {
    KLOGE_CAUSE(refusal, LOG_MODULE_PIPE, "package signature does not verify");
    return 0;
  }
  // Other kinds have been refused above, so this is 1 or 2 and cannot be mistaken for the failure
  // value 0.
  return kind;
}

// Goes by the trailer's layout alone; validity is VerifySignature's concern. 1000 bytes give 931
// for kind 1 and 835 for kind 2. An unknown kind, or a delegated trailer that does not fit, counts
// as no trailer.
size_t BundleHelper::ContentSize(const std::vector<unsigned char>& bytes) {
  using namespace package;
  const size_t n = bytes.size();
  if (n < kFooterSize || std::memcmp(bytes.data() + n - sizeof(kTag), kTag, sizeof(kTag)) != 0) return n;
  const uint8_t kind = bytes[n - sizeof(kTag) - 1];
  if (kind == kKindRoot) return n - kFooterSize;
  if (kind == kKindDelegated && n >= kFooterSize + kCertificateSize) return n - kFooterSize - kCertificateSize;
  return n;
}

// Wrapped models have no marker and no signature trailer, so the secretbox MAC is the check made
// here. `out` is empty when -1 is returned.
int BundleHelper::DecryptObfuscatedPackageTF(const std::vector<unsigned char>& wrapped, std::vector<unsigned char>& out) {
  const Box box = OpenBox(wrapped.data(), wrapped.size(), PackageKeys::kModel, out);
  if (box == Box::kOpened) return 0;
  KLOGE(LOG_MODULE_PIPE, "wrapped model does not open{}", box == Box::kKeysMissing ? std::string(": ") + kKeysNotSet : "");
  return -1;
}

}  // namespace CVeraRUD
