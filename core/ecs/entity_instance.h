// The index of an entity's record inside one component manager; 0 means no component.
#pragma once

#include <compare>
#include <cstdint>

#include <fmt/format.h>

namespace kelo {

// Typed by the manager, so instances of different managers do not mix.
template <typename Manager, bool kUnused = false>
class EntityInstance {
 public:
  constexpr EntityInstance() noexcept = default;
  constexpr EntityInstance(uint32_t index) noexcept : index_(index) {}  // NOLINT: 0 reads as none

  constexpr uint32_t asValue() const noexcept { return index_; }
  constexpr bool isValid() const noexcept { return index_ != 0; }
  constexpr explicit operator bool() const noexcept { return index_ != 0; }

  friend constexpr bool operator==(EntityInstance a, EntityInstance b) noexcept = default;
  friend constexpr auto operator<=>(EntityInstance a, EntityInstance b) noexcept = default;

 private:
  uint32_t index_ = 0;
};

}  // namespace kelo

template <typename M, bool B>
struct fmt::formatter<kelo::EntityInstance<M, B>> : fmt::formatter<uint32_t> {
  template <typename Ctx>
  auto format(kelo::EntityInstance<M, B> i, Ctx& ctx) const {
    return fmt::formatter<uint32_t>::format(i.asValue(), ctx);
  }
};
