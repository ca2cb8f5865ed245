/*
 * Imitates a combo box without a window by keeping its items in one string. Split takes that
 * string apart whenever an item is read, replaced or searched for, so an item text must not
 * contain "/" itself. The search methods find an index and leave it to SetItemIndex to update
 * ItemIndex and Text together.
 */
#include "TComboBoxEmul.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Differences this large are no match at all.
constexpr double NoMatch = 99999;

std::vector<std::string> Split(const TString& items, int count)
{
  std::vector<std::string> out;
  const std::string all = items.c_str();
  size_t at = all.find('/');
  // The count limits how many items are taken. With count 3, "/10/20/30 km" gives 10, 20 and 30.
  for (int i = 0; i < count && at != std::string::npos; ++i) {
    const size_t next = all.find('/', at + 1);
    std::string item = all.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    if (next == std::string::npos) {
      // The last item ends at a blank, or after the first item at a "-".
      size_t end = item.find(' ');
      if (end == std::string::npos && i > 0)
        end = item.find('-');
      if (end != std::string::npos)
        item.resize(end);
    }
    out.push_back(item);
    at = next;
  }
  return out;
}

// "mm:ss" as seconds.
double Seconds(const std::string& text)
{
  // "2:30" gives 150. A number without a colon counts as minutes, so "45" gives 2700.
  const char* p = text.c_str();
  char* end = nullptr;
  const long minutes = std::strtol(p, &end, 10);
  long seconds = 0;
  if (end != nullptr && *end == ':')
    seconds = std::strtol(end + 1, nullptr, 10);
  return static_cast<double>(minutes * 60 + seconds);
}

bool Equal(const char* a, const char* b)
{
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // Both texts must end together, otherwise a mere prefix would count as equal.
  return *a == *b;
}

}  // namespace

void TComboBoxEmul::Clear()
{
  Items = "";
  Count = 0;
  ItemIndex = -1;
  Text = "";
}

void TComboBoxEmul::Add(const char* text)
{
  Items += "/";
  Items += text != nullptr ? text : "";
  Count += 1;
}

TString TComboBoxEmul::GetItem(int i) const
{
  const std::vector<std::string> items = Split(Items, Count);
  return i >= 0 && i < static_cast<int>(items.size()) ? TString(items[static_cast<size_t>(i)].c_str()) : TString("");
}

void TComboBoxEmul::SetItemText(int i, const char* text)
{
  if (i < 0 || i >= Count)
    return;
  std::vector<std::string> items = Split(Items, Count);
  items[static_cast<size_t>(i)] = text != nullptr ? text : "";
  Items = "";
  for (const std::string& item : items) {
    Items += "/";
    Items += item.c_str();
  }
  // Text is a copy of the selected item, so it has to follow when that item is replaced.
  if (i == ItemIndex)
    Text = text != nullptr ? text : "";
}

void TComboBoxEmul::SetItemIndex(int i)
{
  // An empty list has nothing to select: it stays at -1 with an empty text.
  if (i < 0 || Count == 0)
    return;
  // An index past the end selects the last item: 7 in a list of 3 becomes 2. Negative values were
  // ignored above, so a selection is removed by Clear.
  ItemIndex = i < Count ? i : Count - 1;
  Text = GetItem(ItemIndex);
}

int TComboBoxEmul::SelectText(const char* text)
{
  const std::vector<std::string> items = Split(Items, Count);
  for (size_t i = 0; i < items.size(); ++i)
    if (Equal(items[i].c_str(), text != nullptr ? text : "")) {
      SetItemIndex(static_cast<int>(i));
      return 1;
    }
  return 0;
}

int TComboBoxEmul::SelectNearest(const char* text, int kind)
{
  const std::string wanted = text != nullptr ? text : "";
  double x = 0;
  // Only Times reads the wanted text as "mm:ss". With SecondsToTimes it is a plain number of
  // seconds compared with "mm:ss" items, so "90" matches "1:30" exactly.
  if (kind == Times)
    x = Seconds(wanted);
  else
    x = std::atof(wanted.c_str());
  const std::vector<std::string> items = Split(Items, Count);
  int exact = -1;
  int nearest = -1;
  double best = NoMatch;
  for (size_t i = 0; i < items.size(); ++i) {
    const double v = kind == Numbers ? std::atof(items[i].c_str()) : Seconds(items[i]);
    const double d = std::fabs(v - x);
    // Numbers get a small tolerance for rounding, while whole seconds can be compared directly.
    // Among several exact items the last wins, among equally near ones the first: 15 in a list of
    // 10 and 20 selects 10 and returns 2.
    if (kind == Numbers ? d < 0.00001 : d == 0)
      exact = static_cast<int>(i);
    else if (d < best) {
      best = d;
      nearest = static_cast<int>(i);
    }
  }
  if (exact >= 0) {
    SetItemIndex(exact);
    return 1;
  }
  // Without a winner the old selection must not pass for a match.
  if (nearest < 0)
    return 0;
  SetItemIndex(nearest);
  return 2;
}
