// The pages a print dialog takes: page numbers and ranges as typed, checked
// against the caller's limits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/commdlg.h"

namespace win::user::commdlg {

struct PageLimits {
  DWORD minPage = 0;
  DWORD maxPage = 0;
  size_t maxRanges = 1;
};

// Why pages are refused; None when they are good.
enum class PageError { None, Syntax, OutOfRange, Reversed, TooMany };

PageError CheckRanges(const std::vector<PRINTPAGERANGE>& ranges, const PageLimits& limits);
// Reads "1-3, 5,7-7" (numbers and ranges separated by commas, blanks
// anywhere between them) and checks what it read.
PageError ParseRanges(std::u16string_view text, const PageLimits& limits, std::vector<PRINTPAGERANGE>& ranges);
// One page number, blanks around it allowed; false when the text is not one.
bool ParsePage(std::u16string_view text, DWORD& page);
// The ranges as the Pages field shows them: "1-3,7".
std::u16string FormatRanges(const PRINTPAGERANGE* ranges, size_t count);
// The text of the box that refuses them.
std::u16string RangeWarning(PageError error, const PageLimits& limits);

}  // namespace win::user::commdlg
