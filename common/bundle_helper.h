// Opening and checking package envelopes (layout in common/package_format.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace CVeraRUD {

enum VK_Result : int {
  VK_SUCCESS = 0,
  VK_ERROR_TOO_SHORT = -1,       // fewer than 32 bytes
  VK_ERROR_NOT_AUTHENTIC = -2,   // the box does not open (also: no keys set)
};

class BundleHelper {
 public:
  // True when the bytes begin with the envelope marker F3 5B 06 12.
  static bool ContainMagicCode(const std::string& bytes);

  // Opens an envelope into `out` (the archive followed by its signature trailer).
  // Returns a VK_Result; `out` is empty on failure. Why it failed, named by how the package begins
  // (too short, a plain ZIP archive, a marked envelope, neither) and by missing keys where they are
  // the cause, goes into `refusal` for the caller's own line, or into a line of its own without one.
  static int DecryptObfuscatedPackageAndVerify(const unsigned char* data, int size, std::vector<unsigned char>& out,
                                               std::string* refusal = nullptr);

  // Checks the signature trailer at the end of opened bytes; `marked` selects the chunked digest.
  // 0: no valid signature; 1: signed by the root key; 2: signed by a key the root key delegated.
  // Why a signature was refused goes where DecryptObfuscatedPackageAndVerify puts its cause.
  static int VerifySignature(const std::vector<unsigned char>& bytes, int& marked, std::string* refusal = nullptr);

  // Bytes of opened content before its signature trailer: all of them without a trailer.
  static size_t ContentSize(const std::vector<unsigned char>& bytes);

  // Unwraps a model wrapped with the model-wrapping key. 0 on success, non-zero otherwise.
  static int DecryptObfuscatedPackageTF(const std::vector<unsigned char>& wrapped, std::vector<unsigned char>& out);

  // The 64-byte digest a package signature covers (see package_format.h).
  static void ContentDigest(const unsigned char* data, size_t size, bool marked, unsigned char digest[64]);
};

}  // namespace CVeraRUD
