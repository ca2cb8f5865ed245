// Number and date texts of the table export: printf rules, classic locale,
// the suffix appended unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Room for any text FixedText writes (a double of 309 digits at the
// highest precision the formatters take).
constexpr size_t FixedTextRoom = 512;
// value as "%.*lf" prints it in the "C" locale, "%lf" when the precision is
// negative, written into out (FixedTextRoom bytes, no NUL); its length.
size_t FixedText(double value, int precision, char* out);

// "Thu Jan 1 1970 00:00:00": the UTC calendar time of seconds since 1970.
std::string TimeStampToText(uint32_t timeStamp);
// The first two characters of text (all of it when shorter), a blank, the
// number and " nm".
std::string WavelengthToText(const std::string& text, int32_t number);
// "%.*lf" with the precision, "%lf" when it is negative.
std::string DoubleToText(double value, const std::string& suffix, int precision);
std::string ShortToText(int16_t value, const std::string& suffix);
std::string IntToText(int32_t value, const std::string& suffix);
