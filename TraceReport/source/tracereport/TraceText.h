// Texts of a trace file as UTF-8: the trace says by its language code
// whether they are UTF-8 ("U8") or Windows-1251.
#pragma once

#include <string>

class TSorData;

namespace treport {

bool IsUtf8Trace(const TSorData& trace);
std::u16string Cp1251ToWide(const char* text);
std::string SorTextToUtf8(const TSorData& trace, const char* text);

}  // namespace treport
