// UTF-8 <-> UTF-16 helpers for the stand-in's own use (host paths, names).
// Code-page conversion for product code is MultiByteToWideChar (win/codepage.h).
#pragma once

#include <string>
#include <string_view>

namespace win {

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Length of a NUL-terminated UTF-16 text.
size_t WideLength(const char16_t* text);

}  // namespace win
