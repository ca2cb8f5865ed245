// UTF-8 <-> UTF-16 conversions of the engine; null or empty input gives an
// empty result.
#pragma once

#include <string>

namespace treport {

std::string ToUtf8(const char16_t* text);
std::u16string FromUtf8(const char* text);

}  // namespace treport
