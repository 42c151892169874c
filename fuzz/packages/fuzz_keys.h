// Fixed test keys of the envelope fuzzer and its seed corpus (never used outside tests).
#pragma once

#include <sodium.h>

#include <array>

namespace kelo::fuzz {

struct Keys {
  std::array<unsigned char, 32> box{}, model{}, root_pk{}, delegated_pk{};
  std::array<unsigned char, 64> root_sk{}, delegated_sk{};
};

inline Keys FixedKeys() {
  Keys k;
  if (sodium_init() < 0) return k;
  k.box.fill(0x11);
  k.model.fill(0x44);
  std::array<unsigned char, 32> seed;
  seed.fill(0x22);
  crypto_sign_seed_keypair(k.root_pk.data(), k.root_sk.data(), seed.data());
  seed.fill(0x33);
  crypto_sign_seed_keypair(k.delegated_pk.data(), k.delegated_sk.data(), seed.data());
  return k;
}

}  // namespace kelo::fuzz
