// Type record of a bound class: its run-time identity and, once linked, its base class's record.
#pragma once

#include <typeindex>
#include <typeinfo>

namespace dukglue::detail {

class TypeInfo {
 public:
  explicit TypeInfo(const std::type_info& info) : m_info(&info) {}

  const std::type_info& info() const { return *m_info; }
  TypeInfo* base() const { return m_base; }
  void set_base(TypeInfo* base) { m_base = base; }

  bool operator<(const TypeInfo& other) const { return std::type_index(*m_info) < std::type_index(*other.m_info); }
  bool operator==(const TypeInfo& other) const { return *m_info == *other.m_info; }

  // True when this class is target or reaches it through base links.
  bool can_cast_to(const TypeInfo& target) const {
    for (const TypeInfo* t = this; t; t = t->m_base)
      if (*t == target) return true;
    return false;
  }

 private:
  const std::type_info* m_info;
  TypeInfo* m_base = nullptr;
};

}  // namespace dukglue::detail
