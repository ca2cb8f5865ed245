// Constant tables of the code pages and of case mapping (codepage_tables.cpp).
#pragma once

#include <cstdint>

namespace win::detail {

// UTF-16 of the bytes 0x80..0xFF; the bytes below are ASCII in both pages.
extern const char16_t kCp1251High[128];
extern const char16_t kCp866High[128];
// Glyphs of the OEM page's control bytes 0x00..0x1F, then of 0x7F.
extern const char16_t kCp866Glyphs[33];

// Characters lower..lowerLast (every one, or every second when step is 2)
// have the capital lower + delta. A one-way row gives capitals only: its
// capital's small letter is another one.
struct CaseRange {
  char16_t lower;
  char16_t lowerLast;
  int16_t delta;
  uint8_t step;
  bool oneWay;
};
extern const CaseRange kCaseRanges[];
extern const int kCaseRangeCount;

// The plain Latin letter of U+00C0..U+00FF, 0 for the signs and for letters
// without one.
extern const char kLatin1Base[64];

}  // namespace win::detail
