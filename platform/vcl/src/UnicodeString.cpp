/*
 * Holds text as UTF-16 in one std::u16string and presents it with positions that start at 1. The
 * constructors turn narrow text and numbers into that form. Searches return 0 for "not found", and
 * the editing methods change the string in place and return it so calls can be chained. Trimming,
 * case changes and number parsing are handed to free functions.
 */
#include "vcl/UnicodeString.h"

#include <algorithm>

#include "standin/text.h"
#include "vcl/Exception.h"
#include "vcl/FloatConvert.h"
#include "vcl/Format.h"
#include "vcl/StringFunctions.h"
#include "win/codepage.h"

namespace vcl {

UnicodeString::UnicodeString(const char16_t* text) : data_(text ? text : u"") {}
// Copies exactly length units, so embedded null characters survive, unlike in the constructor
// above.
UnicodeString::UnicodeString(const char16_t* text, int length)
    : data_(text && length > 0 ? std::u16string(text, length) : std::u16string())
{}
UnicodeString::UnicodeString(const char* utf8) : data_(win::Utf8ToUtf16(utf8 ? utf8 : "")) {}
UnicodeString::UnicodeString(const std::string& utf8) : data_(win::Utf8ToUtf16(utf8)) {}
UnicodeString::UnicodeString(int value) : UnicodeString(IntToStr(value)) {}
// Widening first keeps large values positive: 4000000000 would not fit in an int.
UnicodeString::UnicodeString(unsigned value) : UnicodeString(IntToStr(static_cast<int64_t>(value))) {}
UnicodeString::UnicodeString(int64_t value) : UnicodeString(IntToStr(value)) {}
UnicodeString::UnicodeString(double value) : UnicodeString(FloatToStr(value)) {}

std::string UnicodeString::ToUtf8() const { return win::Utf16ToUtf8(data_); }

// An empty string has length 0, so every index throws.
static void RangeCheck(int index, int length)
{
  if (index < 1 || index > length)
    throw ERangeError(Format(u"Index %d out of bounds (1..%d)", index, length));
}

char16_t UnicodeString::operator[](int index) const
{
  RangeCheck(index, Length());
  return data_[index - 1];
}

char16_t& UnicodeString::operator[](int index)
{
  RangeCheck(index, Length());
  return data_[index - 1];
}

UnicodeString UnicodeString::SubString(int index, int count) const
{
  // Moving the start up to 1 leaves count as it was: on "Hello", SubString(-1, 3) gives "Hel".
  if (index < 1)
    index = 1;
  if (count <= 0 || index > Length())
    return UnicodeString();
  // Subtracting from the length avoids index + count, which could overflow for a huge count. On
  // "Hello", index 4 and count 10 leave 2, giving "lo".
  count = std::min(count, Length() - index + 1);
  return UnicodeString(data_.substr(index - 1, count));
}

int UnicodeString::Pos(const UnicodeString& sub) const
{
  if (sub.IsEmpty())
    return 0;
  size_t p = data_.find(sub.data_);
  return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

int UnicodeString::LastDelimiter(const UnicodeString& delimiters) const
{
  size_t p = data_.find_last_of(delimiters.data_);
  return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

bool UnicodeString::IsDelimiter(const UnicodeString& delimiters, int index) const
{
  if (index < 1 || index > Length())
    return false;
  return delimiters.data_.find(data_[index - 1]) != std::u16string::npos;
}

UnicodeString& UnicodeString::Insert(const UnicodeString& text, int index)
{
  if (index < 1)
    index = 1;
  // Length() + 1 means append; std::u16string::insert throws beyond that.
  if (index > Length() + 1)
    index = Length() + 1;
  data_.insert(index - 1, text.data_);
  return *this;
}

UnicodeString& UnicodeString::Delete(int index, int count)
{
  // A start below 1 deletes nothing here, whereas SubString moves it to 1.
  if (index < 1 || index > Length() || count <= 0)
    return *this;
  data_.erase(index - 1, std::min(count, Length() - index + 1));
  return *this;
}

UnicodeString& UnicodeString::SetLength(int length)
{
  // Growing pads with null characters, which count towards Length().
  data_.resize(length > 0 ? length : 0);
  return *this;
}

// The vcl:: prefix is needed because the member name hides the free function.
UnicodeString UnicodeString::Trim() const { return vcl::Trim(*this); }
UnicodeString UnicodeString::TrimLeft() const { return vcl::TrimLeft(*this); }
UnicodeString UnicodeString::TrimRight() const { return vcl::TrimRight(*this); }
UnicodeString UnicodeString::UpperCase() const { return AnsiUpperCase(*this); }
UnicodeString UnicodeString::LowerCase() const { return AnsiLowerCase(*this); }
int UnicodeString::Compare(const UnicodeString& other) const { return CompareStr(*this, other); }
int UnicodeString::CompareIC(const UnicodeString& other) const
{
  return win::FoldCase(data_).compare(win::FoldCase(other.data_));
}
int UnicodeString::ToInt() const { return StrToInt(*this); }
int UnicodeString::ToIntDef(int defaultValue) const { return StrToIntDef(*this, defaultValue); }
double UnicodeString::ToDouble() const { return StrToFloat(*this); }

}  // namespace vcl
