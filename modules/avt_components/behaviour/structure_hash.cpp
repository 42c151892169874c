/*
 * Hashes a byte string to 64 bits by one of four routes, chosen by length: up to 16 bytes, up to
 * 32, up to 64, and longer. The shorter routes read words from both ends and let them overlap, so
 * no separate step for leftover bytes is needed. The long route seeds its state from the last 64
 * bytes, then runs over 64-byte chunks from the front. The arithmetic is unsigned and meant to
 * wrap. Changing a constant, a shift or the order of two steps changes the resulting hashes.
 */
#include "modules/avt_components/behaviour/structure_hash.h"

#include <utility>

namespace Controller {
namespace {

constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr uint64_t k3 = 0xc949d7c7509e6557ULL;
constexpr uint64_t kMul = 0x9ddfea08eb382d69ULL;

// Little-endian loads, whatever the host's byte order.
uint64_t Fetch64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint32_t Fetch32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A shift of 0 is set apart because shifting a 64-bit value by 64 is undefined.
uint64_t Rotate(uint64_t v, int shift) { return shift == 0 ? v : ((v >> shift) | (v << (64 - shift))); }
// Needs a shift of 1 to 63; the one caller passes a length of 9 to 16.
uint64_t RotateByAtLeast1(uint64_t v, int shift) { return (v >> shift) | (v << (64 - shift)); }
uint64_t ShiftMix(uint64_t v) { return v ^ (v >> 47); }

uint64_t HashLen16(uint64_t u, uint64_t v) {
  uint64_t a = (u ^ v) * kMul;
  a ^= (a >> 47);
  uint64_t b = (v ^ a) * kMul;
  b ^= (b >> 47);
  return b * kMul;
}

uint64_t HashLen0to16(const unsigned char* s, size_t len) {
  if (len > 8) {
    // The two loads overlap below 16 bytes: at length 9 they start at bytes 0 and 1.
    const uint64_t a = Fetch64(s);
    const uint64_t b = Fetch64(s + len - 8);
    return HashLen16(a, RotateByAtLeast1(b + len, int(len))) ^ b;
  }
  if (len >= 4) {
    // The top three bits of the word are lost here; widening before the shift would keep them and
    // change the hash.
    const uint32_t shifted = Fetch32(s) << 3;  // kept 32 bits wide
    return HashLen16(len + shifted, Fetch32(s + len - 4));
  }
  if (len > 0) {
    // First, middle and last byte, which may coincide: length 1 reads byte 0 three times, length 3
    // reads bytes 0, 1 and 2.
    const uint32_t y = uint32_t(s[0]) + (uint32_t(s[len >> 1]) << 8);
    const uint32_t z = uint32_t(len) + (uint32_t(s[len - 1]) << 2);
    return ShiftMix(y * k2 ^ z * k3) * k2;
  }
  // Empty text is answered without reading `s`, which may then be null.
  return k2;
}

uint64_t HashLen17to32(const unsigned char* s, size_t len) {
  const uint64_t a = Fetch64(s) * k1;
  const uint64_t b = Fetch64(s + 8);
  const uint64_t c = Fetch64(s + len - 8) * k2;
  const uint64_t d = Fetch64(s + len - 16) * k0;
  return HashLen16(Rotate(a - b, 43) + Rotate(c, 30) + d, a + Rotate(b ^ k3, 20) - c + len);
}

uint64_t HashLen33to64(const unsigned char* s, size_t len) {
  uint64_t z = Fetch64(s + 24);
  uint64_t a = Fetch64(s) + (len + Fetch64(s + len - 16)) * k0;
  uint64_t b = Rotate(a + z, 52);
  uint64_t c = Rotate(a, 37);
  a += Fetch64(s + 8);
  c += Rotate(a, 7);
  a += Fetch64(s + 16);
  const uint64_t vf = a + z;
  const uint64_t vs = b + Rotate(a, 31) + c;
  // The second half works from the last 32 bytes; `a` starts afresh while `z` carries on from the
  // first.
  a = Fetch64(s + 16) + Fetch64(s + len - 32);
  z += Fetch64(s + len - 8);
  b = Rotate(a + z, 52);
  c = Rotate(a, 37);
  a += Fetch64(s + len - 24);
  c += Rotate(a, 7);
  a += Fetch64(s + len - 16);
  const uint64_t wf = a + z;
  const uint64_t ws = b + Rotate(a, 31) + c;
  const uint64_t r = ShiftMix((vf + ws) * k2 + (wf + vs) * k0);
  return ShiftMix(r * k0 + vs) * k2;
}

std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(const unsigned char* s, uint64_t a, uint64_t b) {
  const uint64_t w = Fetch64(s), x = Fetch64(s + 8), y = Fetch64(s + 16), z = Fetch64(s + 24);
  a += w;
  b = Rotate(b + a + z, 21);
  const uint64_t c = a;
  a += x;
  a += y;
  b += Rotate(a, 44);
  return {a + z, b + c};
}

}  // namespace

uint64_t StructureHashCode(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t len = text.size();
  if (len <= 16) return HashLen0to16(s, len);
  if (len <= 32) return HashLen17to32(s, len);
  if (len <= 64) return HashLen33to64(s, len);

  // The end first, then 64-byte chunks keeping 56 bytes of state: v, w, x, y and z.
  uint64_t x = Fetch64(s + len - 40);
  uint64_t y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
  uint64_t z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
  std::pair<uint64_t, uint64_t> v = WeakHashLen32WithSeeds(s + len - 64, len, z);
  std::pair<uint64_t, uint64_t> w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
  x = x * k1 + Fetch64(s);
  // Rounds down to whole chunks, always leaving at least one: 65 and 128 both give 64 (one pass),
  // 129 gives 128 (two). The bytes after the last chunk, at most 64, are already in the seeds.
  len = (len - 1) & ~size_t(63);
  do {
    x = Rotate(x + y + v.first + Fetch64(s + 8), 37) * k1;
    y = Rotate(y + v.second + Fetch64(s + 48), 42) * k1;
    x ^= w.second;
    y += v.first + Fetch64(s + 40);
    z = Rotate(z + w.first, 33) * k1;
    // `v` is replaced before `w`, and both take the `x`, `y` and `z` just computed, so these lines
    // cannot be reordered.
    v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
    w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
    std::swap(z, x);
    s += 64;
    len -= 64;
  } while (len != 0);
  return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z, HashLen16(v.second, w.second) + x);
}

}  // namespace Controller
