// Lists of texts with an object pointer beside each.
//
// Properties are read with their name and written with Set<Name>:
// Strings(i)/SetStrings(i, s), Values(name)/SetValues(name, v), Text()/
// SetText(t), CommaText()/SetCommaText(t) …; operator[] is Strings.
//
// Delimited text: an item is quoted (QuoteChar, quotes inside doubled) when
// it holds the delimiter, the quote or, unless StrictDelimiter, a blank or
// control character; a single empty item is written as two quotes. Reading
// splits at the delimiter and, unless StrictDelimiter, at blanks too.
// CommaText is delimited text with ',' and '"' whatever the settings.
//
// Files: LoadFromFile recognises a byte order mark (UTF-8, UTF-16) and
// otherwise reads the ANSI code page; SaveToFile writes the encoding given,
// else the one the list was loaded with, else ANSI. Lines end with CR LF.
#pragma once

#include <functional>
#include <vector>

#include "vcl/TEncoding.h"
#include "vcl/TObject.h"
#include "vcl/TStream.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TStrings : public TPersistent {
public:
  virtual int Count() const = 0;
  virtual UnicodeString Strings(int index) const = 0;
  virtual void SetStrings(int index, const UnicodeString& s);
  virtual TObject* Objects(int index) const = 0;
  virtual void SetObjects(int index, TObject* object) = 0;
  UnicodeString operator[](int index) const { return Strings(index); }

  virtual int Add(const UnicodeString& s);
  virtual int AddObject(const UnicodeString& s, TObject* object);
  void Append(const UnicodeString& s) { Add(s); }
  void AddStrings(TStrings* strings);
  virtual void Insert(int index, const UnicodeString& s) = 0;
  void InsertObject(int index, const UnicodeString& s, TObject* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int index1, int index2);
  virtual void Move(int curIndex, int newIndex);
  virtual int IndexOf(const UnicodeString& s) const;
  int IndexOfName(const UnicodeString& name) const;
  int IndexOfObject(TObject* object) const;
  bool Equals(TStrings* other) const;

  void Assign(TPersistent* Source) override;
  virtual void BeginUpdate() { ++updateCount_; }
  virtual void EndUpdate()
  {
    if (updateCount_ > 0)
      --updateCount_;
  }

  UnicodeString Names(int index) const;
  UnicodeString ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const UnicodeString& value);
  UnicodeString Values(const UnicodeString& name) const;
  // An empty value removes the name's item.
  void SetValues(const UnicodeString& name, const UnicodeString& value);

  UnicodeString Text() const;
  void SetText(const UnicodeString& text);
  UnicodeString CommaText() const;
  void SetCommaText(const UnicodeString& text);
  UnicodeString DelimitedText() const;
  void SetDelimitedText(const UnicodeString& text);

  char16_t Delimiter = u',';
  char16_t QuoteChar = u'"';
  char16_t NameValueSeparator = u'=';
  bool StrictDelimiter = false;
  UnicodeString LineBreak = u"\r\n";

  virtual void LoadFromFile(const UnicodeString& fileName, TEncoding* encoding = nullptr);
  virtual void LoadFromStream(TStream* stream, TEncoding* encoding = nullptr);
  virtual void SaveToFile(const UnicodeString& fileName, TEncoding* encoding = nullptr) const;
  virtual void SaveToStream(TStream* stream, TEncoding* encoding = nullptr) const;
  TEncoding* Encoding() const { return encoding_; }

protected:
  virtual bool SameName(const UnicodeString& a, const UnicodeString& b) const;
  UnicodeString Delimited(char16_t delimiter, char16_t quote, bool strict) const;
  void SetDelimited(const UnicodeString& text, char16_t delimiter, char16_t quote, bool strict);
  int updateCount_ = 0;

private:
  TEncoding* encoding_ = nullptr;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = int (*)(TStringList* list, int index1, int index2);

class TStringList : public TStrings {
public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
  ~TStringList() override;

  int Count() const override { return static_cast<int>(items_.size()); }
  UnicodeString Strings(int index) const override;
  void SetStrings(int index, const UnicodeString& s) override;
  TObject* Objects(int index) const override;
  void SetObjects(int index, TObject* object) override;

  // In a sorted list Add puts the text in its place (Duplicates decide about
  // an equal one: dupIgnore keeps the list and returns the old index,
  // dupError throws EStringListError) and Insert/Exchange/Move throw
  // EStringListError.
  int Add(const UnicodeString& s) override;
  int AddObject(const UnicodeString& s, TObject* object) override;
  void Insert(int index, const UnicodeString& s) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;
  int IndexOf(const UnicodeString& s) const override;

  // Binary search of a sorted list; index: where s is or would go.
  bool Find(const UnicodeString& s, int& index) const;
  virtual void Sort();
  void CustomSort(TStringListSortCompare compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);
  TDuplicates Duplicates = dupIgnore;
  bool OwnsObjects = false;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  void EndUpdate() override;

protected:
  bool SameName(const UnicodeString& a, const UnicodeString& b) const override;
  int CompareStrings(const UnicodeString& a, const UnicodeString& b) const;

private:
  struct Item {
    UnicodeString text;
    TObject* object = nullptr;
  };
  void Check(int index) const;
  void InsertItem(int index, const UnicodeString& s, TObject* object);
  void Changing();
  void Changed();
  void SortItems(const std::function<int(int, int)>& compare);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

}  // namespace vcl
