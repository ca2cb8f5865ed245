/*
 * A UTF-16 string that owns a zero-terminated buffer and counts its length in 16-bit units, not
 * characters. Edits are put together in a temporary string and then copied in by Assign, which
 * replaces the buffer; only the case conversions work in place. Numbers pass through plain bytes
 * and the "C" locale in both directions.
 */
#include "utility/TwString.h"

#include <cstring>
#include <string>

#include <windows.h>

#include "utility/CLocaleText.h"
#include "utility/IniNumbers.h"

namespace {

// Needs a non-null pointer; the callers replace or refuse null first.
int32_t TextLength(const char16_t* text)
{
  int32_t n = 0;
  while (text[n] != 0)
    ++n;
  return n;
}

// Fit for equality only: the byte order within a unit would make the sign of memcmp useless for
// sorting.
bool SameUnits(const char16_t* a, const char16_t* b, int32_t n)
{
  return std::memcmp(a, b, static_cast<size_t>(n) * sizeof(char16_t)) == 0;
}

}  // namespace

TwString::TwString() { Assign(u"", 0); }

TwString::TwString(const char16_t* text)
{
  if (text == nullptr)
    text = u"";
  Assign(text, TextLength(text));
}

TwString::TwString(int32_t value)
{
  const std::string text = devutil::FormatC("%d", value);
  const std::u16string wide(text.begin(), text.end());
  Assign(wide.c_str(), static_cast<int32_t>(wide.size()));
}

TwString::TwString(const TwString& other) { Assign(other.c_str(), other.length_); }

TwString::~TwString() = default;

TwString& TwString::operator=(const char16_t* text)
{
  if (text == nullptr)
    text = u"";
  // Assigning the string's own buffer would change nothing, so the copy is skipped.
  if (text != c_str())
    Assign(text, TextLength(text));
  return *this;
}

TwString& TwString::operator=(const TwString& other)
{
  if (&other != this)
    Assign(other.c_str(), other.length_);
  return *this;
}

// Length is in units and the byte count is derived from it. The old buffer goes last, so text may
// lie inside it.
void TwString::Assign(const char16_t* text, int32_t length)
{
  auto buffer = std::make_unique<char16_t[]>(static_cast<size_t>(length) + 1);
  std::memcpy(buffer.get(), text, static_cast<size_t>(length) * sizeof(char16_t));
  buffer[length] = 0;
  buffer_ = std::move(buffer);
  length_ = length;
}

bool TwString::Equals(const char16_t* text) const
{
  if (text == nullptr)
    return length_ == 0;
  // The lengths are compared first, so the comparison cannot read past the end of the shorter
  // text.
  return TextLength(text) == length_ && SameUnits(c_str(), text, length_);
}

bool TwString::Equals(const TwString& other) const
{
  return length_ == other.length_ && SameUnits(c_str(), other.c_str(), length_);
}

int TwString::CompareNoCase(const char16_t* text) const { return lstrcmpiW(c_str(), text == nullptr ? u"" : text); }

int TwString::CompareNoCase(const TwString& other) const { return CompareNoCase(other.c_str()); }

int32_t TwString::Find(const char16_t* text) const
{
  if (text == nullptr)
    return -1;
  const int32_t n = TextLength(text);
  if (n > length_)
    return -1;
  // Runs backwards from the last place where the text fits, so the last occurrence is returned;
  // empty text gives length_.
  for (int32_t start = length_ - n; start >= 0; --start) {
    if (SameUnits(c_str() + start, text, n))
      return start;
  }
  return -1;
}

double TwString::ToDouble(double defaultValue) const
{
  if (length_ == 0)
    return 0.0;
  double value = 0.0;
  // Units outside ASCII turn into a byte that ends the number, so "12" followed by a Cyrillic
  // letter still reads as 12.
  return devutil::ScanC(devutil::NumberBytes(c_str()).c_str(), "%lf", &value) == 1 ? value : defaultValue;
}

int32_t TwString::ToInt(int32_t defaultValue) const
{
  // Empty text means 0; the default applies only when no number can be read.
  if (length_ == 0)
    return 0;
  int value = 0;
  return devutil::ScanC(devutil::NumberBytes(c_str()).c_str(), "%d", &value) == 1 ? value : defaultValue;
}

TwString& TwString::Append(const char16_t* text)
{
  if (text == nullptr)
    return *this;
  // Joined in a separate string first, so text may point into this one's buffer.
  const std::u16string joined = std::u16string(c_str(), static_cast<size_t>(length_)) + text;
  Assign(joined.c_str(), static_cast<int32_t>(joined.size()));
  return *this;
}

TwString& TwString::Append(const TwString& other)
{
  // Both lengths are given explicitly, so zeros inside either string survive, and appending a
  // string to itself doubles it.
  const std::u16string joined = std::u16string(c_str(), static_cast<size_t>(length_)) +
                                std::u16string(other.c_str(), static_cast<size_t>(other.length_));
  Assign(joined.c_str(), static_cast<int32_t>(joined.size()));
  return *this;
}

TwString TwString::operator+(const char16_t* text) const
{
  TwString result(*this);
  result.Append(text);
  return result;
}

TwString TwString::operator+(const TwString& other) const
{
  TwString result(*this);
  result.Append(other);
  return result;
}

void TwString::Delete(int32_t index, int32_t count)
{
  if (index < 0 || index >= length_ || count <= 0)
    return;
  // Only what lies behind index can go: with length 6, index 4 and count 9, two units are removed.
  if (count > length_ - index)
    count = length_ - index;
  std::u16string rest(c_str(), static_cast<size_t>(length_));
  rest.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  Assign(rest.c_str(), static_cast<int32_t>(rest.size()));
}

TwString TwString::Mid(int32_t index, int32_t count) const
{
  if (index < 0 || index >= length_ || count < 0)
    return TwString();
  if (count > length_ - index)
    count = length_ - index;
  const std::u16string piece(c_str() + index, static_cast<size_t>(count));
  TwString result;
  // The explicit count keeps zeros inside the piece, where the pointer constructor would stop at
  // the first.
  result.Assign(piece.c_str(), count);
  return result;
}

TwString TwString::Lower()
{
  if (length_ > 0)
    CharLowerBuffW(buffer_.get(), static_cast<DWORD>(length_));
  return *this;
}

TwString TwString::Upper()
{
  if (length_ > 0)
    CharUpperBuffW(buffer_.get(), static_cast<DWORD>(length_));
  return *this;
}
