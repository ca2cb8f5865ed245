/*
 * Picks items out of slash-separated text by position and counts them. In "/1310/1550 nm" item 0
 * is "1310", item 1 is "1550" and the count is 2.
 */
#include "appcore/SlashSeparatedList.h"

#include <string>

CString SlashSeparatedList::GetItem(const CString& text, int k) const
{
  const std::u16string list = text.GetString();
  if (k < 0 || list.empty())
    return CString();
  // Start of item k: after the first character for item 0, after the k-th
  // separator behind the first character otherwise.
  size_t start = 1;
  for (int i = 0; i < k; ++i) {
    const size_t separator = list.find(u'/', start);
    if (separator == std::u16string::npos)
      return CString();
    start = separator + 1;
  }
  if (start > list.size())
    return CString();
  const size_t end = list.find(u'/', start);
  if (end != std::u16string::npos)
    return CString(list.substr(start, end - start).c_str());
  std::u16string last = list.substr(start);
  // Only the last item is trimmed. A space takes precedence, and a dash cuts only items after the
  // first.
  if (const size_t space = last.find(u' '); space != std::u16string::npos)
    last.resize(space);
  else if (const size_t dash = last.find(u'-'); k > 0 && dash != std::u16string::npos)
    last.resize(dash);
  return CString(last.c_str());
}

int SlashSeparatedList::GetItemCount(const CString& text) const
{
  int k = 0;
  // Counting ends at the first empty item, so "/a//b" counts as 1.
  while (!GetItem(text, k).IsEmpty())
    ++k;
  return k;
}
