// Values of the trace properties: as text, number, date or code, and
// written back from an edited text.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/sor/SorData.h"

namespace Quendor::Sor {

std::string getPropertyText(int32_t prop, const SorData& trace);
std::u16string getPropertyTextW(int32_t prop, const SorData& trace);
// "1550 nm"; the text alone without a unit; empty when the text is.
std::string getPropertyTextWithUnit(int32_t prop, const SorData& trace);
std::u16string getPropertyTextWithUnitW(int32_t prop, const SorData& trace);
// Indices 1 and 20 to 42; 0 where the trace gives no value.
double getPropertyNumber(int32_t prop, const SorData& trace);
// Index 2: local time of the stamp; 1 January 1900 when it cannot be converted.
std::tm getPropertyDate(int32_t prop, const SorData& trace);
// Index 5.
uint16_t getPropertyFiberTypeCode(int32_t prop, const SorData& trace);
// Indices 8 and 9: the stored code.
std::string getPropertyCode(int32_t prop, const SorData& trace);
std::u16string getPropertyCodeW(int32_t prop, const SorData& trace);
// False for 35 and 36 with fewer than two events, and for a number the trace
// cannot give (group index 0, no pulse width).
bool hasPropertyValue(int32_t prop, const SorData& trace);

// Writes the value into the trace. False, and the trace unchanged, for a
// property that is not written back, a text that is not wholly a number
// where a number is needed, and a number that does not fit its field.
bool setPropertyText(int32_t prop, SorData& trace, const std::string& text);
bool setPropertyTextW(int32_t prop, SorData& trace, const std::u16string& text);

// The number when the whole text (leading blanks aside) is one decimal
// number, else the default.
double parseNumber(const std::string& text, double defaultValue);
uint32_t parseUnsigned(const std::string& text, uint32_t defaultValue);

}  // namespace Quendor::Sor
