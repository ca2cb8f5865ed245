// A small set of enumeration values, as the class library's set types
// (TFontStyles, TShiftState) are used: TFontStyles() << fsBold << fsItalic,
// s.Contains(fsBold), s >> fsBold.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vcl {

template <class E>
class Set {
public:
  constexpr Set() = default;
  constexpr Set(std::initializer_list<E> items)
  {
    for (E e : items)
      bits_ |= Bit(e);
  }
  constexpr Set& operator<<(E e)
  {
    bits_ |= Bit(e);
    return *this;
  }
  constexpr Set& operator>>(E e)
  {
    bits_ &= ~Bit(e);
    return *this;
  }
  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Clear() { bits_ = 0; }
  constexpr Set operator+(Set o) const
  {
    Set r;
    r.bits_ = bits_ | o.bits_;
    return r;
  }
  constexpr Set operator*(Set o) const
  {
    Set r;
    r.bits_ = bits_ & o.bits_;
    return r;
  }
  constexpr Set operator-(Set o) const
  {
    Set r;
    r.bits_ = bits_ & ~o.bits_;
    return r;
  }
  constexpr uint64_t Bits() const { return bits_; }
  friend constexpr bool operator==(Set a, Set b) { return a.bits_ == b.bits_; }

private:
  static constexpr uint64_t Bit(E e) { return uint64_t{1} << static_cast<unsigned>(e); }
  uint64_t bits_ = 0;
};

}  // namespace vcl
