// TStringList (sorting, duplicates, delimited text, names and values,
// files in their encodings) and TList.
#include <gtest/gtest.h>

#include <filesystem>

#include "vcl_print.h"

#include <fstream>
#include <iterator>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win/TempMachine.h"

using namespace vcl;

namespace {

// Copies the list out through Count and Strings, so one comparison checks both the items and their
// order.
std::vector<std::u16string> Items(const TStrings& l)
{
  std::vector<std::u16string> r;
  for (int i = 0; i < l.Count(); ++i)
    r.push_back(l.Strings(i).u16());
  return r;
}

// Reads in binary mode so that line ends and byte order marks arrive untouched. A file that can't
// be opened gives an empty string.
std::string HostBytes(const win::testing::TempMachine& m, const char* rel)
{
  std::ifstream f(m.Root() / rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(TStringList, SortedListKeepsOrderAndHandlesDuplicates)
{
  TStringList l;
  l.SetSorted(true);
  for (const char16_t* s : {u"pear", u"Apple", u"яблоко", u"banana", u"apple"})
    l.Add(s);
  // dupIgnore: the second "apple" (case-insensitive) is dropped.
  EXPECT_EQ(Items(l), (std::vector<std::u16string>{u"Apple", u"banana", u"pear", u"яблоко"}));
  EXPECT_EQ(l.Add(u"PEAR"), 2);  // the index of the one already there
  EXPECT_EQ(l.IndexOf(u"BANANA"), 1);
  int at;
  // Find reports the insertion point on a miss: "cherry" belongs between "banana" (1) and "pear"
  // (2), so at becomes 2.
  EXPECT_FALSE(l.Find(u"cherry", at));
  EXPECT_EQ(at, 2);
  // In a sorted list the order decides the position, so calls that name one are refused even for
  // valid indexes.
  EXPECT_THROW(l.Insert(0, u"x"), EStringListError);
  EXPECT_THROW(l.SetStrings(0, u"x"), EStringListError);
  EXPECT_THROW(l.Exchange(0, 1), EStringListError);

  l.Duplicates = dupError;
  EXPECT_THROW(l.Add(u"apple"), EStringListError);
  EXPECT_EQ(l.Count(), 4);
  // With dupAccept the fifth item goes in beside its equal. SameText is used because either
  // spelling may come first.
  l.Duplicates = dupAccept;
  l.Add(u"apple");
  EXPECT_EQ(l.Count(), 5);
  EXPECT_TRUE(SameText(l.Strings(0), u"apple") && SameText(l.Strings(1), u"apple"));

  // Case now counts: "b" and "B" are two items, and "A" doesn't find "a".
  TStringList cs;
  cs.SetCaseSensitive(true);
  cs.SetSorted(true);
  cs.Add(u"b");
  cs.Add(u"B");
  cs.Add(u"a");
  EXPECT_EQ(cs.Count(), 3);
  EXPECT_EQ(cs.IndexOf(u"A"), -1);
}

TEST(TStringList, UnsortedListAndObjects)
{
  TStringList l;
  // These live on the stack and are destroyed before l, so the list must not own them.
  TObject a, b;
  l.AddObject(u"one", &a);
  l.Add(u"two");
  l.InsertObject(0, u"zero", &b);
  EXPECT_EQ(Items(l), (std::vector<std::u16string>{u"zero", u"one", u"two"}));
  EXPECT_EQ(l.Objects(0), &b);
  EXPECT_EQ(l.Objects(1), &a);
  EXPECT_EQ(l.Objects(2), nullptr);
  // Move takes the item out and puts it back at index 2, and its object travels with it.
  l.Move(0, 2);
  EXPECT_EQ(Items(l), (std::vector<std::u16string>{u"one", u"two", u"zero"}));
  EXPECT_EQ(l.Objects(2), &b);
  l.Exchange(0, 1);
  EXPECT_EQ(l.Objects(1), &a);
  EXPECT_THROW(l.Strings(3), EListError);
  EXPECT_THROW(l.Delete(-1), EListError);
  // Turning sorting on reorders what is already there: two, one, zero becomes one, two, zero,
  // again with the objects.
  l.SetSorted(true);
  EXPECT_EQ(Items(l), (std::vector<std::u16string>{u"one", u"two", u"zero"}));
  EXPECT_EQ(l.Objects(0), &a);

  int changes = 0;
  l.OnChange = [&](TObject*) { ++changes; };
  // Changes between BeginUpdate and EndUpdate are gathered, so two Adds give a single OnChange.
  l.BeginUpdate();
  l.Add(u"x");
  l.Add(u"y");
  EXPECT_EQ(changes, 0);
  l.EndUpdate();
  EXPECT_EQ(changes, 1);
}

TEST(TStringList, OwnsObjectsFreesThem)
{
  // Counts its live instances through a reference, which shows when the list frees an object.
  struct Counted : TObject {
    explicit Counted(int& n) : n_(n) { ++n_; }
    ~Counted() override { --n_; }
    int& n_;
  };
  int alive = 0;
  {
    // The true argument makes the list the owner: Delete frees one object at once, and the end of
    // the scope frees the other.
    TStringList l(true);
    l.AddObject(u"a", new Counted(alive));
    l.AddObject(u"b", new Counted(alive));
    EXPECT_EQ(alive, 2);
    l.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(TStringList, CommaTextQuotesWhatNeedsIt)
{
  TStringList l;
  for (const char16_t* s : {u"plain", u"with space", u"a,b", u"say \"hi\"", u"", u"tab\there"})
    l.Add(s);
  EXPECT_EQ(l.CommaText(), u"plain,\"with space\",\"a,b\",\"say \"\"hi\"\"\",,\"tab\there\"");
  TStringList back;
  back.SetCommaText(l.CommaText());
  EXPECT_EQ(Items(back), Items(l));

  TStringList one;
  // A single empty item needs quotes, because empty text reads back as no items at all (the last
  // case below).
  one.Add(u"");
  EXPECT_EQ(one.CommaText(), u"\"\"");

  struct Case {
    const char16_t* text;
    std::vector<std::u16string> items;
  } cases[] = {
      {u"a,b,c", {u"a", u"b", u"c"}},
      {u"a b", {u"a", u"b"}},  // blanks split too
      {u"  a ,  b  ", {u"a", u"b"}},
      {u"a,", {u"a", u""}},
      {u",a", {u"", u"a"}},
      {u"\"x, y\",z", {u"x, y", u"z"}},
      {u"\"q\"\"q\"", {u"q\"q"}},
      {u"\"open", {u"open"}},
      {u"", {}},
  };
  // Blanks around items are dropped, a comma at either end adds an empty item, and an unclosed
  // quote runs to the end of the text.
  for (const Case& c : cases) {
    TStringList p;
    p.SetCommaText(c.text);
    EXPECT_EQ(Items(p), c.items) << UnicodeString(c.text).ToUtf8();
  }
}

TEST(TStringList, DelimiterAndStrictDelimiter)
{
  TStringList l;
  l.Delimiter = u';';
  l.QuoteChar = u'\'';
  l.SetDelimitedText(u"a b;c");
  EXPECT_EQ(Items(l), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  // Now only the semicolon splits and blanks stay in the items. Quotes still protect a delimiter,
  // so on writing just "d;e" needs them.
  l.StrictDelimiter = true;
  l.SetDelimitedText(u"a b; c ;'d;e'");
  EXPECT_EQ(Items(l), (std::vector<std::u16string>{u"a b", u" c ", u"d;e"}));
  EXPECT_EQ(l.DelimitedText(), u"a b; c ;'d;e'");
}

TEST(TStringList, NamesAndValues)
{
  TStringList l;
  // CR LF, a lone LF and a lone CR each end a line, which makes four items.
  l.SetText(u"Port=COM1\r\nSpeed=9600\nEmpty=\rNoValue");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.Values(u"port"), u"COM1");
  EXPECT_EQ(l.Names(1), u"Speed");
  EXPECT_EQ(l.ValueFromIndex(1), u"9600");
  EXPECT_EQ(l.Values(u"Empty"), u"");
  // Values gives empty text for an empty value and for a line without "=" alike; IndexOfName tells
  // that the latter has no name.
  EXPECT_EQ(l.Values(u"NoValue"), u"");
  EXPECT_EQ(l.IndexOfName(u"NoValue"), -1);
  // A known name is replaced in place, an unknown one is appended.
  l.SetValues(u"Speed", u"115200");
  l.SetValues(u"Parity", u"None");
  EXPECT_EQ(l.Strings(1), u"Speed=115200");
  EXPECT_EQ(l.Strings(4), u"Parity=None");
  l.SetValues(u"Port", u"");  // an empty value removes the item
  EXPECT_EQ(l.IndexOfName(u"Port"), -1);
  EXPECT_EQ(l.Text(), u"Speed=115200\r\nEmpty=\r\nNoValue\r\nParity=None\r\n");
}

TEST(TStringList, FilesKeepTheirEncoding)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vcl");
  std::filesystem::create_directories(machine.Root() / "C");
  TStringList l;
  l.Add(u"Привет");
  l.Add(u"мир");
  // Without an encoding the text is written in the ANSI code page, here one byte per Cyrillic
  // letter and no byte order mark.
  l.SaveToFile(u"C:\\ansi.txt");
  EXPECT_EQ(HostBytes(machine, "C/ansi.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0\r\n");
  l.SaveToFile(u"C:\\utf8.txt", TEncoding::UTF8);
  EXPECT_EQ(HostBytes(machine, "C/utf8.txt"),
            "\xEF\xBB\xBF"
            "Привет\r\nмир\r\n");
  l.SaveToFile(u"C:\\utf16.txt", TEncoding::Unicode);
  // FF FE is the little-endian mark, and 1F 04 is U+041F, the first letter.
  EXPECT_EQ(HostBytes(machine, "C/utf16.txt").substr(0, 4), std::string("\xFF\xFE\x1F\x04", 4));

  // No encoding is passed, so LoadFromFile has to work it out from the file itself.
  for (const char16_t* name : {u"C:\\ansi.txt", u"C:\\utf8.txt", u"C:\\utf16.txt"}) {
    TStringList r;
    r.LoadFromFile(name);
    EXPECT_EQ(Items(r), Items(l)) << UnicodeString(name).ToUtf8();
  }
  // A list read from UTF-8 writes UTF-8 again.
  TStringList r;
  r.LoadFromFile(u"C:\\utf8.txt");
  EXPECT_EQ(r.Encoding(), TEncoding::UTF8);
  r.Add(u"ещё");
  r.SaveToFile(u"C:\\again.txt");
  EXPECT_EQ(HostBytes(machine, "C/again.txt"),
            "\xEF\xBB\xBF"
            "Привет\r\nмир\r\nещё\r\n");

  EXPECT_THROW(r.LoadFromFile(u"C:\\missing.txt"), EFOpenError);
}

TEST(TList, BoundsAndOperations)
{
  TList l;
  int a = 1, b = 2, c = 3;
  l.Add(&a);
  l.Add(&b);
  // The order is now c, a, b, so Remove(&a) returns 1, the index it had; a second Remove finds
  // nothing and returns -1.
  l.Insert(0, &c);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Items(0), &c);
  EXPECT_EQ(l.IndexOf(&b), 2);
  EXPECT_EQ(l.Remove(&a), 1);
  EXPECT_EQ(l.Remove(&a), -1);
  try {
    l.Items(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message, u"List index out of bounds (2)");
  }
  EXPECT_THROW(l.Delete(-1), EListError);
  EXPECT_THROW(l.Insert(5, &a), EListError);
  EXPECT_THROW(l.Exchange(0, 9), EListError);
  // The null raises the count to three, and Pack removes it again.
  l.Add(nullptr);
  l.Pack();
  EXPECT_EQ(l.Count(), 2);
  // Compares the pointed-to numbers, not the addresses, so b (2) comes before c (3).
  l.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
  EXPECT_EQ(l.First(), &b);
  EXPECT_EQ(l.Last(), &c);
  l.Clear();
  EXPECT_THROW(l.First(), EListError);
}
