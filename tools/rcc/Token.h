// Tokens of the resource script after preprocessing.
#pragma once

#include <cstdint>
#include <string>

#include "Diagnostics.h"

namespace rcc {

struct Token {
  enum class Kind { Identifier, Number, String, Punct, End };

  Kind kind = Kind::End;
  // Identifier name, punctuator text, or the spelling of a number.
  std::string text;
  // Number value (32 bits, as the resource compiler computes).
  uint32_t value = 0;
  // A number with an L suffix: stored as 32 bits in raw data.
  bool isLong = false;
  // String: L"..." form.
  bool isWide = false;
  // String: the text as UTF-16 and as bytes of the script's code page,
  // escapes resolved.
  std::u16string wide;
  std::string bytes;
  SourcePos pos;

  bool Is(Kind k, const char* t) const { return kind == k && text == t; }
  bool IsPunct(const char* t) const { return Is(Kind::Punct, t); }
  bool IsIdent() const { return kind == Kind::Identifier; }
};

}  // namespace rcc
