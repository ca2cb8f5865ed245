// Number texts of ini values: "%d" and "%lg", '.' as the decimal separator
// whatever the process locale, in narrow and UTF-16 text.
#pragma once

#include <cstdint>
#include <string>

namespace devutil {

std::string FormatIniInt(int32_t value);
std::string FormatIniDouble(double value);
// True when "%d" / "%lg" read a number at the start of the text.
bool ParseIniInt(const char* text, int32_t& value);
bool ParseIniDouble(const char* text, double& value);

std::u16string FormatIniInt16(int32_t value);
std::u16string FormatIniDouble16(double value);
bool ParseIniInt(const char16_t* text, int32_t& value);
bool ParseIniDouble(const char16_t* text, double& value);

// The ASCII part of a UTF-16 text as bytes; other units become a byte that no
// number format accepts, so a scan stops where it would on the wide text.
std::string NumberBytes(const char16_t* text);

}  // namespace devutil
