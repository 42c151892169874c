// An entity is a 32-bit identifier: 17 bits of index, 8 bits of generation above them.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>

#include <fmt/format.h>

namespace kelo {

class Entity {
 public:
  using Type = uint32_t;

  static constexpr uint32_t kIndexBits = 17;
  static constexpr uint32_t kGenerationBits = 8;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1u;            // 0x1FFFF
  static constexpr uint32_t kGenerationMask = (1u << kGenerationBits) - 1u;  // 0xFF
  static constexpr size_t kIndexCount = size_t{1} << kIndexBits;             // 131,072

  constexpr Entity() noexcept = default;
  constexpr explicit Entity(Type id) noexcept : id_(id) {}

  static constexpr Entity Make(uint32_t index, uint8_t generation) noexcept {
    return Entity((uint32_t{generation} << kIndexBits) | (index & kIndexMask));
  }

  constexpr Type getId() const noexcept { return id_; }
  constexpr uint32_t index() const noexcept { return id_ & kIndexMask; }
  constexpr uint8_t generation() const noexcept { return static_cast<uint8_t>(id_ >> kIndexBits); }
  constexpr bool isNull() const noexcept { return id_ == 0; }
  constexpr explicit operator bool() const noexcept { return id_ != 0; }
  // Only ids in the allocators' layout (bits 25-31 clear) can name an entity.
  constexpr bool hasValidLayout() const noexcept { return (id_ >> (kIndexBits + kGenerationBits)) == 0; }

  friend constexpr bool operator==(Entity a, Entity b) noexcept = default;
  friend constexpr auto operator<=>(Entity a, Entity b) noexcept = default;

 private:
  Type id_ = 0;
};

}  // namespace kelo

namespace Kelo {
// The avatar allocator hands out the same identifiers.
using Entity = ::kelo::Entity;
}  // namespace Kelo

template <>
struct std::hash<kelo::Entity> {
  size_t operator()(kelo::Entity e) const noexcept { return e.getId(); }
};

template <>
struct fmt::formatter<kelo::Entity> : fmt::formatter<uint32_t> {
  template <typename Ctx>
  auto format(kelo::Entity e, Ctx& ctx) const {
    return fmt::formatter<uint32_t>::format(e.getId(), ctx);
  }
};
