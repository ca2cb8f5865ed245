/*
 * Turns the text of a page field into PRINTPAGERANGE entries and back, and words the refusal when
 * the pages are bad. ParseRanges cuts the text at commas, reads both sides of a dash with
 * ParsePage and hands the whole list to CheckRanges, which also serves alone for ranges that were
 * not typed. Nothing is kept between calls: the limits come in as an argument, and the first fault
 * found goes back as a PageError for RangeWarning to put into words.
 */
#include "commdlg/PageRanges.h"

#include <algorithm>
#include <cstdint>

#include "standin/text.h"

namespace win::user::commdlg {
namespace {

constexpr std::u16string_view kBlanks = u" \t";

std::u16string_view Trim(std::u16string_view text)
{
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::u16string_view::npos)
    return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::u16string Number(uint64_t value) { return win::Utf8ToUtf16(std::to_string(value)); }

}  // namespace

PageError CheckRanges(const std::vector<PRINTPAGERANGE>& ranges, const PageLimits& limits)
{
  // The count is judged before the pages, so a list that is both too long and out of range gives
  // TooMany.
  if (ranges.size() > limits.maxRanges)
    return PageError::TooMany;
  for (const PRINTPAGERANGE& r : ranges) {
    if (r.nFromPage < limits.minPage || r.nFromPage > limits.maxPage || r.nToPage < limits.minPage ||
        r.nToPage > limits.maxPage)
      return PageError::OutOfRange;
    if (r.nFromPage > r.nToPage)
      return PageError::Reversed;
  }
  return PageError::None;
}

bool ParsePage(std::u16string_view text, DWORD& page)
{
  text = Trim(text);
  if (text.empty())
    return false;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9')
      return false;
    // A number too large to hold stays the largest, out of every range but the widest.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - u'0'), UINT32_MAX);
  }
  page = static_cast<DWORD>(value);
  return true;
}

PageError ParseRanges(std::u16string_view text, const PageLimits& limits, std::vector<PRINTPAGERANGE>& ranges)
{
  ranges.clear();
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(u',', at);
    // For "1-3, 5" the comma at 3 gives the item "1-3", and the next search starts at 4 with " 5".
    // An empty item, as in "1,,2" or after a last comma, fails in ParsePage and makes the whole
    // text a Syntax error.
    std::u16string_view item = text.substr(at, comma == std::u16string_view::npos ? text.npos : comma - at);
    size_t dash = item.find(u'-');
    PRINTPAGERANGE r{};
    if (!ParsePage(item.substr(0, dash), r.nFromPage))
      return PageError::Syntax;
    // A lone page is a range that ends where it starts. In "1-3-5" the part after the first dash
    // is "3-5", which is no page.
    r.nToPage = r.nFromPage;
    if (dash != std::u16string_view::npos && !ParsePage(item.substr(dash + 1), r.nToPage))
      return PageError::Syntax;
    ranges.push_back(r);
    if (comma == std::u16string_view::npos)
      break;
    at = comma + 1;
  }
  return CheckRanges(ranges, limits);
}

std::u16string FormatRanges(const PRINTPAGERANGE* ranges, size_t count)
{
  std::u16string text;
  for (size_t i = 0; i < count; ++i) {
    if (i)
      text += u',';
    text += Number(ranges[i].nFromPage);
    if (ranges[i].nToPage != ranges[i].nFromPage)
      text += u'-' + Number(ranges[i].nToPage);
  }
  return text;
}

std::u16string RangeWarning(PageError error, const PageLimits& limits)
{
  switch (error) {
  case PageError::Syntax:
    return u"Enter page numbers or page ranges separated by commas, for example 1,3,5-12.";
  case PageError::OutOfRange:
    return u"Enter pages from " + Number(limits.minPage) + u" to " + Number(limits.maxPage) + u".";
  case PageError::Reversed:
    return u"A page range must not end before the page it starts with.";
  case PageError::TooMany:
    return u"Enter at most " + Number(limits.maxRanges) + u" page ranges.";
  case PageError::None:
    break;
  }
  return {};
}

}  // namespace win::user::commdlg
