// Number and date texts of the table export: printf rules, classic locale,
// the suffix appended unchanged.
#pragma once

#include <cstdint>
#include <string>

// "Thu Jan 1 1970 00:00:00": the UTC calendar time of seconds since 1970.
std::string TimeStampToText(uint32_t timeStamp);
// The first two characters of text (all of it when shorter), a blank, the
// number and " nm".
std::string WavelengthToText(const std::string& text, int32_t number);
// "%.*lf" with the precision, "%lf" when it is negative.
std::string DoubleToText(double value, const std::string& suffix, int precision);
std::string ShortToText(int16_t value, const std::string& suffix);
std::string IntToText(int32_t value, const std::string& suffix);
