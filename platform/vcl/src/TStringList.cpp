/*
 * Implements an ordered list of strings with an object pointer beside each. TStrings builds name
 * lookup, text and delimited conversion and stream transfer out of primitives such as Strings,
 * Insert and Delete; TStringList supplies these over a vector and adds sorting, duplicate rules
 * and optional ownership of the objects. Its edits run between Changing and Changed, which stay
 * silent while updateCount_ is above zero, so bulk work is wrapped in BeginUpdate and EndUpdate.
 * While sorted_ is set, Add finds the position itself and calls that would place an item by index
 * throw.
 */
#include "vcl/TStringList.h"

#include <algorithm>
#include <numeric>

#include "ReplacingSave.h"
#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/StringFunctions.h"

namespace vcl {

// ---- TStrings ----

void TStrings::SetStrings(int index, const UnicodeString& s)
{
  // Read first, because Delete drops the object along with the text.
  TObject* o = Objects(index);
  Delete(index);
  InsertObject(index, s, o);
}

int TStrings::Add(const UnicodeString& s)
{
  int i = Count();
  Insert(i, s);
  return i;
}

int TStrings::AddObject(const UnicodeString& s, TObject* object)
{
  int i = Add(s);
  // Uses the index Add returned, so a descendant whose Add picks its own position still gets the
  // object on the right line.
  SetObjects(i, object);
  return i;
}

void TStrings::AddStrings(TStrings* strings)
{
  BeginUpdate();
  for (int i = 0; i < strings->Count(); ++i)
    AddObject(strings->Strings(i), strings->Objects(i));
  EndUpdate();
}

void TStrings::InsertObject(int index, const UnicodeString& s, TObject* object)
{
  Insert(index, s);
  SetObjects(index, object);
}

void TStrings::Exchange(int index1, int index2)
{
  // Both sides are read before anything is written, as the first write replaces what the second
  // one needs.
  UnicodeString s1 = Strings(index1), s2 = Strings(index2);
  TObject* o1 = Objects(index1);
  TObject* o2 = Objects(index2);
  SetStrings(index1, s2);
  SetObjects(index1, o2);
  SetStrings(index2, s1);
  SetObjects(index2, o1);
}

void TStrings::Move(int curIndex, int newIndex)
{
  if (curIndex == newIndex)
    return;
  UnicodeString s = Strings(curIndex);
  TObject* o = Objects(curIndex);
  Delete(curIndex);
  // newIndex counts in the list after the removal: moving 0 to 2 in A, B, C, D gives B, C, A, D.
  InsertObject(newIndex, s, o);
}

int TStrings::IndexOf(const UnicodeString& s) const
{
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Strings(i), s))
      return i;
  return -1;
}

bool TStrings::SameName(const UnicodeString& a, const UnicodeString& b) const { return AnsiSameText(a, b); }

int TStrings::IndexOfName(const UnicodeString& name) const
{
  for (int i = 0; i < Count(); ++i) {
    UnicodeString s = Strings(i);
    int p = s.Pos(UnicodeString(NameValueSeparator));
    // Pos counts from one and gives 0 for a line without a separator, which is passed over. A line
    // that begins with the separator has p = 1 and so an empty name.
    if (p > 0 && SameName(s.SubString(1, p - 1), name))
      return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* object) const
{
  for (int i = 0; i < Count(); ++i)
    if (Objects(i) == object)
      return i;
  return -1;
}

// Compares the texts and their order; the objects play no part.
bool TStrings::Equals(TStrings* other) const
{
  if (other->Count() != Count())
    return false;
  for (int i = 0; i < Count(); ++i)
    if (Strings(i) != other->Strings(i))
      return false;
  return true;
}

void TStrings::Assign(TPersistent* Source)
{
  if (auto* src = dynamic_cast<TStrings*>(Source)) {
    BeginUpdate();
    Clear();
    // The separators come along so that the copy splits names and delimited text just as the
    // source does.
    Delimiter = src->Delimiter;
    QuoteChar = src->QuoteChar;
    NameValueSeparator = src->NameValueSeparator;
    StrictDelimiter = src->StrictDelimiter;
    AddStrings(src);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

UnicodeString TStrings::Names(int index) const
{
  UnicodeString s = Strings(index);
  int p = s.Pos(UnicodeString(NameValueSeparator));
  return p > 0 ? s.SubString(1, p - 1) : UnicodeString();
}

// The first separator decides: "a=b=c" has the name "a" and the value "b=c".
UnicodeString TStrings::ValueFromIndex(int index) const
{
  UnicodeString s = Strings(index);
  int p = s.Pos(UnicodeString(NameValueSeparator));
  return p > 0 ? s.SubString(p + 1, s.Length()) : UnicodeString();
}

void TStrings::SetValueFromIndex(int index, const UnicodeString& value)
{
  // An empty value removes the whole line, as it does in SetValues, so later indexes move down by
  // one.
  if (value.IsEmpty()) {
    Delete(index);
    return;
  }
  UnicodeString name = Names(index);
  SetStrings(index, name + NameValueSeparator + value);
}

UnicodeString TStrings::Values(const UnicodeString& name) const
{
  int i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : UnicodeString();
}

void TStrings::SetValues(const UnicodeString& name, const UnicodeString& value)
{
  int i = IndexOfName(name);
  // An empty value means removal; a name that has no line is then not added.
  if (value.IsEmpty()) {
    if (i >= 0)
      Delete(i);
    return;
  }
  UnicodeString line = name + NameValueSeparator + value;
  if (i >= 0)
    SetStrings(i, line);
  else
    Add(line);
}

// The last line gets a LineBreak too. SetText adds no line for a break at the end, so the count
// survives a round trip.
UnicodeString TStrings::Text() const
{
  UnicodeString r;
  for (int i = 0; i < Count(); ++i)
    r += Strings(i) + LineBreak;
  return r;
}

// Takes CR, LF and CR LF as line ends, even mixed: "a", CR LF, LF, "b" gives the lines "a", "" and
// "b".
void TStrings::SetText(const UnicodeString& text)
{
  BeginUpdate();
  Clear();
  const std::u16string& t = text.u16();
  size_t start = 0, i = 0;
  while (i < t.size()) {
    if (t[i] == u'\r' || t[i] == u'\n') {
      Add(UnicodeString(t.substr(start, i - start)));
      // Step over the LF of a pair, or it would end a second, empty line.
      if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
        ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // What follows the last break is a line of its own, if there is anything.
  if (start < t.size())
    Add(UnicodeString(t.substr(start)));
  EndUpdate();
}

UnicodeString TStrings::Delimited(char16_t delimiter, char16_t quote, bool strict) const
{
  // A lone empty item would otherwise look the same as an empty list, so it is written as two
  // quotes.
  if (Count() == 1 && Strings(0).IsEmpty())
    return UnicodeString(quote, 2);
  std::u16string r;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0)
      r += delimiter;
    UnicodeString item = Strings(i);
    const std::u16string& s = item.u16();
    // An item is quoted when the reader would split it or take a character in it as a quote. With
    // a comma and strict off, the items "a b" and "c" come out with quotes round the first alone;
    // with strict on, blanks need none.
    bool needQuote = std::any_of(s.begin(), s.end(),
                                 [&](char16_t c) { return c == delimiter || c == quote || (!strict && c <= u' '); });
    r += needQuote ? AnsiQuotedStr(UnicodeString(s), quote).u16() : s;
  }
  return UnicodeString(r);
}

// Splits the text at the delimiter and, unless strict, at blanks as well: "a b,c" gives "a", "b"
// and "c", but in strict mode "a b" and "c".
void TStrings::SetDelimited(const UnicodeString& text, char16_t delimiter, char16_t quote, bool strict)
{
  BeginUpdate();
  Clear();
  const std::u16string& t = text.u16();
  const size_t n = t.size();
  auto blank = [](char16_t c) { return c >= 1 && c <= u' '; };
  size_t i = 0;
  if (!strict)
    while (i < n && blank(t[i]))
      ++i;
  while (i < n) {
    UnicodeString item;
    if (t[i] == quote) {
      // pos counts from one and i from zero, hence the shift in both directions; the scan goes on
      // where the quoted part ended.
      int pos = static_cast<int>(i) + 1;
      item = ExtractQuotedStr(text, pos, quote);
      i = static_cast<size_t>(pos - 1);
    } else {
      size_t start = i;
      while (i < n && t[i] != delimiter && (strict || t[i] > u' '))
        ++i;
      item = UnicodeString(t.substr(start, i - start));
    }
    Add(item);
    if (!strict)
      while (i < n && blank(t[i]))
        ++i;
    if (i < n && t[i] == delimiter) {
      // A delimiter as the last character has an empty item behind it: "a," gives "a" and "". The
      // loop would end without adding it.
      if (i + 1 == n)
        Add(UnicodeString());
      ++i;
      if (!strict)
        while (i < n && blank(t[i]))
          ++i;
    }
  }
  EndUpdate();
}

// The comma forms use fixed settings and ignore Delimiter, QuoteChar and StrictDelimiter.
UnicodeString TStrings::CommaText() const { return Delimited(u',', u'"', false); }
void TStrings::SetCommaText(const UnicodeString& text) { SetDelimited(text, u',', u'"', false); }
UnicodeString TStrings::DelimitedText() const { return Delimited(Delimiter, QuoteChar, StrictDelimiter); }
void TStrings::SetDelimitedText(const UnicodeString& text)
{
  SetDelimited(text, Delimiter, QuoteChar, StrictDelimiter);
}

void TStrings::LoadFromFile(const UnicodeString& fileName, TEncoding* encoding)
{
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f, encoding);
}

void TStrings::LoadFromStream(TStream* stream, TEncoding* encoding)
{
  // Reads from the current position to the end; a position past the end counts as nothing to read.
  int64_t size = stream->Size() - stream->Position();
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
  if (!bytes.empty())
    stream->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  size_t skip = 0;
  TEncoding* found = TEncoding::FromPreamble(bytes.data(), bytes.size(), skip);
  // Without a requested encoding the one found by its preamble is used, or else the default. With
  // one requested, a preamble is skipped only if it belongs to that encoding; otherwise its bytes
  // are decoded as text.
  if (!encoding)
    encoding = found ? found : TEncoding::Default;
  else if (found != encoding)
    skip = 0;
  // Kept so that a later save with no encoding named uses the same one.
  encoding_ = encoding;
  SetText(encoding->GetString(bytes.data() + skip, bytes.size() - skip));
}

void TStrings::SaveToFile(const UnicodeString& fileName, TEncoding* encoding) const
{
  SaveReplacing(fileName, [&](TStream* f) { SaveToStream(f, encoding); });
}

void TStrings::SaveToStream(TStream* stream, TEncoding* encoding) const
{
  // The order is the encoding asked for, then the one from the last load, then the default.
  if (!encoding)
    encoding = encoding_ ? encoding_ : TEncoding::Default;
  std::vector<uint8_t> bytes = encoding->GetPreamble();
  std::vector<uint8_t> body = encoding->GetBytes(Text());
  bytes.insert(bytes.end(), body.begin(), body.end());
  if (!bytes.empty())
    stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// ---- TStringList ----

TStringList::~TStringList()
{
  // Deletes the objects directly and not through Clear, so no change event fires from a list being
  // destroyed.
  if (OwnsObjects)
    for (Item& it : items_)
      delete it.object;
}

void TStringList::Check(int index) const
{
  if (index < 0 || index >= Count())
    throw EStringListError(Format(u"List index out of bounds (%d)", index));
}

void TStringList::Changing()
{
  if (updateCount_ == 0 && OnChanging)
    OnChanging(this);
}

void TStringList::Changed()
{
  if (updateCount_ == 0 && OnChange)
    OnChange(this);
}

void TStringList::EndUpdate()
{
  TStrings::EndUpdate();
  // Nested updates report once, when the count is back at zero.
  if (updateCount_ == 0)
    Changed();
}

UnicodeString TStringList::Strings(int index) const
{
  Check(index);
  return items_[index].text;
}

// Changes the text in place. The inherited way, delete and insert, would destroy an owned object
// and then put its pointer back.
void TStringList::SetStrings(int index, const UnicodeString& s)
{
  // A new text could break the order that Find depends on.
  if (sorted_)
    throw EStringListError(u"Operation not allowed on sorted list");
  Check(index);
  Changing();
  items_[index].text = s;
  Changed();
}

TObject* TStringList::Objects(int index) const
{
  Check(index);
  return items_[index].object;
}

// The pointer is simply replaced; the former object is not deleted, even with OwnsObjects set.
void TStringList::SetObjects(int index, TObject* object)
{
  Check(index);
  Changing();
  items_[index].object = object;
  Changed();
}

int TStringList::CompareStrings(const UnicodeString& a, const UnicodeString& b) const
{
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

bool TStringList::SameName(const UnicodeString& a, const UnicodeString& b) const { return CompareStrings(a, b) == 0; }

// Binary search, valid only while the items are in CompareStrings order. On a miss, index is the
// place where s belongs: looking for "d" in a, c, c, e gives false and 3.
bool TStringList::Find(const UnicodeString& s, int& index) const
{
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(items_[mid].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Setting lo to mid ends the loop at this match. With dupAccept the search goes on to the
        // left instead, so in a, c, c, e it finds the "c" at 1, the first of the equal items.
        if (Duplicates != dupAccept)
          lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int TStringList::Add(const UnicodeString& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const UnicodeString& s, TObject* object)
{
  int index = Count();
  if (sorted_) {
    // Duplicates counts only for a sorted list. On a match, dupIgnore returns the existing index
    // and leaves the passed object unused, while dupAccept inserts before the first equal item; on
    // a miss, index is already the sorted position.
    if (Find(s, index)) {
      if (Duplicates == dupIgnore)
        return index;
      if (Duplicates == dupError)
        throw EStringListError(u"String list does not allow duplicates");
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(int index, const UnicodeString& s)
{
  if (sorted_)
    throw EStringListError(u"Operation not allowed on sorted list");
  // Count itself is allowed and means append.
  if (index < 0 || index > Count())
    throw EStringListError(Format(u"List index out of bounds (%d)", index));
  InsertItem(index, s, nullptr);
}

void TStringList::InsertItem(int index, const UnicodeString& s, TObject* object)
{
  Changing();
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Delete(int index)
{
  Check(index);
  Changing();
  // The item leaves the list before its object is deleted, so a destructor that looks at the list
  // no longer finds it.
  TObject* o = items_[index].object;
  items_.erase(items_.begin() + index);
  if (OwnsObjects)
    delete o;
  Changed();
}

void TStringList::Clear()
{
  // Clearing an empty list fires no events.
  if (items_.empty())
    return;
  Changing();
  // The items are swapped out first, so the list is already empty while the owned objects are
  // being deleted.
  std::vector<Item> old;
  old.swap(items_);
  if (OwnsObjects)
    for (Item& it : old)
      delete it.object;
  Changed();
}

void TStringList::Exchange(int index1, int index2)
{
  if (sorted_)
    throw EStringListError(u"Operation not allowed on sorted list");
  Check(index1);
  Check(index2);
  Changing();
  std::swap(items_[index1], items_[index2]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex)
{
  if (sorted_)
    throw EStringListError(u"Operation not allowed on sorted list");
  if (curIndex == newIndex)
    return;
  // Both indexes are checked before Changing, so a bad one throws with no event fired and nothing
  // moved.
  Check(curIndex);
  Check(newIndex);
  Changing();
  Item it = items_[curIndex];
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, it);
  Changed();
}

int TStringList::IndexOf(const UnicodeString& s) const
{
  if (!sorted_) {
    for (int i = 0; i < Count(); ++i)
      if (CompareStrings(items_[i].text, s) == 0)
        return i;
    return -1;
  }
  // Find can stop at any of several equal items unless Duplicates is dupAccept.
  int index;
  return Find(s, index) ? index : -1;
}

// Sorts positions instead of items, so the numbers given to compare keep their meaning throughout.
// An order of 2, 0, 1 then puts old item 2 first. The sort is stable: items that compare equal
// keep their order.
void TStringList::SortItems(const std::function<int(int, int)>& compare)
{
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order)
    sorted.push_back(items_[i]);
  items_.swap(sorted);
}

void TStringList::Sort()
{
  Changing();
  SortItems([this](int a, int b) { return CompareStrings(items_[a].text, items_[b].text); });
  Changed();
}

void TStringList::CustomSort(TStringListSortCompare compare)
{
  // A sorted list is left alone, since any other order would make Find miss items.
  if (sorted_ || !compare)
    return;
  Changing();
  // The compare function sees the list as it was before sorting.
  SortItems([this, compare](int a, int b) { return compare(this, a, b); });
  Changed();
}

void TStringList::SetSorted(bool sorted)
{
  // The items must be in order before the flag lets Find and Add rely on it. Switching it off
  // leaves them where they are.
  if (sorted && !sorted_)
    Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
  if (caseSensitive == caseSensitive_)
    return;
  caseSensitive_ = caseSensitive;
  // Find now compares by the new rule, so the items have to be put in that order too.
  if (sorted_)
    Sort();
}

}  // namespace vcl
