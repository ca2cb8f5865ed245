// The two code pages a resource script may be written in: UTF-8 (65001,
// the default) and Cyrillic 1251.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rcc {

constexpr uint32_t kCodePageUtf8 = 65001;
constexpr uint32_t kCodePageCyrillic = 1251;

bool IsSupportedCodePage(uint32_t codePage);

// Text of the page as UTF-16; malformed UTF-8 becomes U+FFFD.
std::u16string DecodeText(uint32_t codePage, std::string_view bytes);

// One byte of the page as a character: 1251 by its table, UTF-8 bytes above
// 0x7F as the Latin-1 character of that value (a \x escape names a byte).
char16_t DecodeByte(uint32_t codePage, uint8_t byte);

std::string EncodeUtf8(std::u16string_view text);

}  // namespace rcc
