#include "common/bundle_helper.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "common/package_digest.h"
#include "common/package_format.h"
#include "common/package_keys.h"
#include "utils/log.h"

namespace CVeraRUD {
namespace {

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) KLOGE(LOG_MODULE_PIPE, "libsodium failed to initialise");
  return ready;
}

bool HasMarker(const unsigned char* data, size_t size) {
  return size >= sizeof(package::kMarker) && std::memcmp(data, package::kMarker, sizeof(package::kMarker)) == 0;
}

// What a package that does not open is, told by how it begins: an unmarked envelope cannot be
// told from other bytes, so those are named as neither kind of package.
const char* Unopened(const unsigned char* data, size_t size) {
  if (HasMarker(data, size)) return "package envelope does not open";
  if (std::memcmp(data, package::kZipHeader, sizeof(package::kZipHeader)) == 0)
    return "package is a plain ZIP archive, not an envelope";
  return "package is neither a ZIP archive nor an envelope that opens under the package keys";
}

bool LoadKey(PackageKeys::Which which, ScopedKey& key) {
  if (PackageKeys::Instance().Get(which, key.key)) return true;
  KLOGE(LOG_MODULE_PIPE, "package keys not set");
  return false;
}

// Opens nonce || box under `which`; false leaves `out` empty.
bool OpenBox(const unsigned char* data, size_t size, PackageKeys::Which which, std::vector<unsigned char>& out) {
  out.clear();
  if (size < package::kNonceSize + package::kMacSize) return false;
  ScopedKey key;
  if (!LoadKey(which, key) || !SodiumReady()) return false;
  const unsigned char* nonce = data;
  const unsigned char* box = data + package::kNonceSize;
  const size_t box_size = size - package::kNonceSize;
  out.resize(box_size - package::kMacSize);
  if (crypto_secretbox_open_easy(out.data(), box, box_size, nonce, key.key.data()) != 0) {
    sodium_memzero(out.data(), out.size());
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

bool BundleHelper::ContainMagicCode(const std::string& bytes) {
  return HasMarker(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

int BundleHelper::DecryptObfuscatedPackageAndVerify(const unsigned char* data, int size,
                                                    std::vector<unsigned char>& out) {
  KLOGD(LOG_MODULE_PIPE, "enter DecryptObfuscatedPackage size:{}", size);
  out.clear();
  if (!data || size < 32) {
    KLOGE(LOG_MODULE_PIPE, "package envelope refused: {}", data ? "fewer than 32 bytes" : "null data");
    return VK_ERROR_TOO_SHORT;
  }
  const size_t skip = HasMarker(data, size_t(size)) ? sizeof(package::kMarker) : 0;
  if (!OpenBox(data + skip, size_t(size) - skip, PackageKeys::kBox, out)) {
    KLOGE(LOG_MODULE_PIPE, "{}", Unopened(data, size_t(size)));
    return VK_ERROR_NOT_AUTHENTIC;
  }
  return VK_SUCCESS;
}

void BundleHelper::ContentDigest(const unsigned char* data, size_t size, bool marked, unsigned char digest[64]) {
  package::ContentDigest(data, size, marked, digest);
}

int BundleHelper::VerifySignature(const std::vector<unsigned char>& bytes, int& marked) {
  using namespace package;
  const size_t n = bytes.size();
  if (n < kFooterSize || std::memcmp(bytes.data() + n - sizeof(kTag), kTag, sizeof(kTag)) != 0) {
    KLOGE(LOG_MODULE_PIPE, "package has no signature trailer");
    return 0;
  }
  const uint8_t kind = bytes[n - sizeof(kTag) - 1];
  const unsigned char* signature = bytes.data() + n - kFooterSize;
  size_t content_size = n - kFooterSize;
  ScopedKey root;
  if (!LoadKey(PackageKeys::kRootPublic, root) || !SodiumReady()) return 0;

  const unsigned char* signer = root.key.data();
  if (kind == kKindDelegated) {
    if (content_size < kCertificateSize) return 0;
    content_size -= kCertificateSize;
    const unsigned char* delegated = bytes.data() + content_size;
    if (crypto_sign_verify_detached(delegated + kKeySize, delegated, kKeySize, root.key.data()) != 0) {
      KLOGE(LOG_MODULE_PIPE, "package signing key is not delegated by the root key");
      return 0;
    }
    signer = delegated;
  } else if (kind != kKindRoot) {
    KLOGE(LOG_MODULE_PIPE, "package signature of unknown kind {}", kind);
    return 0;
  }
  unsigned char digest[kDigestSize];
  ContentDigest(bytes.data(), content_size, marked != 0, digest);
  if (crypto_sign_verify_detached(signature, digest, sizeof(digest), signer) != 0) {
    KLOGE(LOG_MODULE_PIPE, "package signature does not verify");
    return 0;
  }
  return kind;
}

size_t BundleHelper::ContentSize(const std::vector<unsigned char>& bytes) {
  using namespace package;
  const size_t n = bytes.size();
  if (n < kFooterSize || std::memcmp(bytes.data() + n - sizeof(kTag), kTag, sizeof(kTag)) != 0) return n;
  const uint8_t kind = bytes[n - sizeof(kTag) - 1];
  if (kind == kKindRoot) return n - kFooterSize;
  if (kind == kKindDelegated && n >= kFooterSize + kCertificateSize) return n - kFooterSize - kCertificateSize;
  return n;
}

int BundleHelper::DecryptObfuscatedPackageTF(const std::vector<unsigned char>& wrapped, std::vector<unsigned char>& out) {
  if (!OpenBox(wrapped.data(), wrapped.size(), PackageKeys::kModel, out)) {
    KLOGE(LOG_MODULE_PIPE, "wrapped model does not open");
    return -1;
  }
  return 0;
}

}  // namespace CVeraRUD
