/*
 * Keeps a pick list as one text in which each item follows a "/", together with a count and a
 * selection held as index and text. Item cuts its result out of that text on each call, and both
 * search methods compare against Item and finish through Select. Count is kept apart from the
 * text, so an item must not contain "/" itself, or the starts found would no longer agree with
 * Count.
 */
#include "otdr_unit/TParamList.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Start of every item (just after its "/").
std::vector<size_t> ItemStarts(const std::string& text)
{
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '/')
      starts.push_back(i + 1);
  return starts;
}

// "mm:ss" as seconds.
bool ReadMinutesSeconds(const std::string& text, long& seconds)
{
  long minutes = 0;
  long secs = 0;
  if (std::sscanf(text.c_str(), "%02ld:%02ld", &minutes, &secs) != 2)
    return false;
  seconds = minutes * 60 + secs;
  return true;
}

}  // namespace

void TParamList::Clear()
{
  ItemsText.clear();
  Count = 0;
  Selected = -1;
}

void TParamList::Add(const std::string& item)
{
  ItemsText += "/";
  ItemsText += item;
  ++Count;
}

// A negative index or an empty list gives an empty text, and an index past the end gives the last
// item. Only the last item is trimmed: in "/A/B-2" item 1 is "B", while in "/A/B-2 x" the blank
// wins and it is "B-2".
std::string TParamList::Item(int32_t i) const
{
  if (i < 0)
    return std::string();
  const std::vector<size_t> starts = ItemStarts(ItemsText);
  if (starts.empty())
    return std::string();
  const bool pastEnd = static_cast<size_t>(i) >= starts.size();
  const size_t start = pastEnd ? starts.back() : starts[static_cast<size_t>(i)];
  const size_t slash = ItemsText.find('/', start);
  if (slash != std::string::npos)
    return ItemsText.substr(start, slash - start);
  // The last item is cut at its first blank, or (past item 0) at its first '-'.
  std::string item = ItemsText.substr(start);
  const size_t blank = item.find(' ');
  if (blank != std::string::npos) {
    item.resize(blank);
  } else if (i != 0) {
    const size_t dash = item.find('-');
    if (dash != std::string::npos)
      item.resize(dash);
  }
  return item;
}

void TParamList::Select(int32_t i)
{
  // On an empty list Count - 1 is -1, so nothing is selected and the text is cleared.
  Selected = i < Count - 1 ? i : Count - 1;
  SelectedText = Selected >= 0 ? Item(Selected) : std::string();
}

int TParamList::SelectText(const std::string& text)
{
  // The comparison uses the trimmed form that Item returns for the last entry. The first of equal
  // items wins, and without a match the selection stays as it was.
  for (int32_t i = 0; i < Count; ++i) {
    if (Item(i) == text) {
      Select(i);
      return 1;
    }
  }
  return 0;
}

// Kind 2 compares decimal numbers; kinds 3 and 6 compare "mm:ss" items with a value in seconds or
// in "mm:ss". For kind 3 the value "90" matches "01:30" exactly and returns 1. Any other outcome
// returns 2, even when nothing was selected.
int TParamList::SelectNearest(const std::string& value, int32_t kind)
{
  double best = 99999.0;
  int32_t candidate = -1;
  bool exact = false;
  if (kind == 2) {
    double v = 0.0;
    if (std::sscanf(value.c_str(), "%lf", &v) == 1) {
      for (int32_t i = 0; i < Count && !exact; ++i) {
        double item = 0.0;
        if (std::sscanf(Item(i).c_str(), "%lf", &item) != 1)
          continue;
        const double d = std::fabs(v - item);
        if (d < 0.00001) {
          candidate = i;
          exact = true;
        } else if (d < best) {
          best = d;
          candidate = i;
        }
      }
    }
  } else if (kind == 3 || kind == 6) {
    long v = 0;
    if (kind == 3) {
      int seconds = 0;
      v = std::sscanf(value.c_str(), "%d", &seconds) == 1 ? seconds : 0;
    } else if (!ReadMinutesSeconds(value, v)) {
      // An unreadable time counts as 0 and so leads to the shortest item, whereas an unreadable
      // number in kind 2 selects nothing.
      v = 0;
    }
    for (int32_t i = 0; i < Count && !exact; ++i) {
      long item = 0;
      if (!ReadMinutesSeconds(Item(i), item))
        continue;
      const double d = static_cast<double>(std::labs(v - item));
      if (d == 0) {
        candidate = i;
        exact = true;
      } else if (d < best) {
        best = d;
        candidate = i;
      }
    }
  }
  if (candidate >= 0)
    Select(candidate);
  return exact ? 1 : 2;
}

void TParamList::Replace(int32_t i, const std::string& text)
{
  if (i < 0 || i >= Count)
    return;
  const std::vector<size_t> starts = ItemStarts(ItemsText);
  const size_t start = starts[static_cast<size_t>(i)];
  const size_t slash = ItemsText.find('/', start);
  const size_t end = slash == std::string::npos ? ItemsText.size() : slash;
  ItemsText.replace(start, end - start, text);
  // SelectedText is a copy, so it has to follow the change; it takes the whole new text, without
  // Item's trimming.
  if (i == Selected)
    SelectedText = text;
}
