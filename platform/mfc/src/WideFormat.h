// printf-style formatting of UTF-16 text with the conversions of the
// original platform's wide run-time: %s and %c take wide text, %S/%hs and
// %C/%hc narrow (ANSI page) text; 'l' on integers means 32 bits (its long),
// "ll", "I64", 'I', 'z', 'j' and 't' mean 64 bits.
#pragma once

#include <cstdarg>
#include <string>

namespace mfc::detail {

void AppendFormatV(std::u16string& out, const char16_t* format, va_list args);

}  // namespace mfc::detail
