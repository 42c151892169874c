// Shader texts the check's tests build: pieces repeated, a fragment shader's main around
// statements, and the stack the check must be safe on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr size_t kSmallStack = 1024 * 1024;  // unoptimised, instrumented frames
#else
// The least stack a script's call into the library may find.
inline constexpr size_t kSmallStack = 64 * 1024;
#endif

inline std::string Repeat(const std::string& piece, uint32_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (uint32_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline std::string Main(const std::string& body) { return "void main(){ float x = 1.0; " + body + " }\n"; }

}  // namespace kelo::test
