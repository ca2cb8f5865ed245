/*
 * A byte string that owns a zero-terminated buffer and keeps its length beside it. Nearly every
 * change of content builds a complete new buffer and then swaps it in, so the source may lie
 * inside the old one; only the case conversions write in place. Conversions to and from numbers
 * use the "C" locale, and the wide conversions at the end use code page 1251. Null text mostly
 * counts as empty.
 */
#include "utility/TString.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include <windows.h>

#include "utility/CLocaleText.h"

namespace {

int32_t TextLength(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

// Codes 1 to 32 are blanks for trimming; the letters of 1251 lie above 127.
bool IsBlank(char c)
{
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

}  // namespace

TString::TString() { Assign("", 0); }

TString::TString(const char* text)
{
  if (text == nullptr)
    text = "";
  Assign(text, TextLength(text));
}

// Takes exactly n characters without looking for a terminator, so zeros inside are kept. The
// caller guarantees that n are readable.
TString::TString(const char* text, int32_t n)
{
  if (text == nullptr || n < 0)
    n = 0;
  Assign(text == nullptr ? "" : text, n);
}

TString::TString(char c) { Assign(&c, 1); }

TString::TString(int32_t value)
{
  const std::string text = devutil::FormatC("%d", value);
  Assign(text.c_str(), static_cast<int32_t>(text.size()));
}

TString::TString(int64_t value)
{
  const std::string text = devutil::FormatC("%lld", static_cast<long long>(value));
  Assign(text.c_str(), static_cast<int32_t>(text.size()));
}

// Prints six decimals: 1.5 becomes "1.500000".
TString::TString(double value)
{
  const std::string text = devutil::FormatC("%lf", value);
  Assign(text.c_str(), static_cast<int32_t>(text.size()));
}

TString::TString(const TString& other) { Assign(other.c_str(), other.length_); }

TString::~TString() = default;

TString& TString::operator=(const char* text)
{
  if (text == nullptr)
    text = "";
  if (text != c_str())
    Assign(text, TextLength(text));
  return *this;
}

TString& TString::operator=(const TString& other)
{
  if (&other != this)
    Assign(other.c_str(), other.length_);
  return *this;
}

// The old buffer is released only after the copy, so text may point into it. The extra character
// holds the terminator, which keeps c_str() valid for an empty string too.
void TString::Assign(const char* text, int32_t length)
{
  auto buffer = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
  std::memcpy(buffer.get(), text, static_cast<size_t>(length));
  buffer[length] = 0;
  buffer_ = std::move(buffer);
  length_ = length;
}

bool TString::Equals(const char* text) const
{
  if (text == nullptr)
    return length_ == 0;
  // strcmp stops at the first zero; the length check tells apart strings that go on behind one.
  return std::strcmp(c_str(), text) == 0 && TextLength(text) == length_;
}

bool TString::Equals(const TString& other) const
{
  return length_ == other.length_ && std::memcmp(c_str(), other.c_str(), static_cast<size_t>(length_)) == 0;
}

int TString::CompareNoCase(const char* text) const { return lstrcmpiA(c_str(), text == nullptr ? "" : text); }

int TString::CompareNoCase(const TString& other) const { return CompareNoCase(other.c_str()); }

// Searches from the end, so the last occurrence wins: "ab" in "abab" gives 2. Empty text is found
// at the very end, at length_.
int32_t TString::Find(const char* text) const
{
  if (text == nullptr)
    return -1;
  const int32_t n = TextLength(text);
  if (n > length_)
    return -1;
  for (int32_t start = length_ - n; start >= 0; --start) {
    if (std::memcmp(c_str() + start, text, static_cast<size_t>(n)) == 0)
      return start;
  }
  return -1;
}

// Searches forwards, unlike Find, and returns the first match at or after start: "ab" in "abab"
// from 1 gives 2. Empty text is never found.
int32_t TString::FindFrom(const char* text, int32_t start) const
{
  if (text == nullptr || start < 0 || start >= length_)
    return -1;
  const int32_t n = TextLength(text);
  if (n == 0)
    return -1;
  for (int32_t at = start; at + n <= length_; ++at) {
    if (std::memcmp(c_str() + at, text, static_cast<size_t>(n)) == 0)
      return at;
  }
  return -1;
}

double TString::ToDouble(double defaultValue) const
{
  // An empty string gives 0, not the default; the default is for text that does not begin with a
  // number.
  if (length_ == 0)
    return 0.0;
  double value = 0.0;
  return devutil::ScanC(c_str(), "%lf", &value) == 1 ? value : defaultValue;
}

int32_t TString::ToInt(int32_t defaultValue) const
{
  if (length_ == 0)
    return 0;
  int value = 0;
  return devutil::ScanC(c_str(), "%d", &value) == 1 ? value : defaultValue;
}

// The new buffer is complete before the old one goes, so text may be part of this string.
TString& TString::Append(const char* text)
{
  if (text == nullptr)
    return *this;
  const int32_t n = TextLength(text);
  auto buffer = std::make_unique<char[]>(static_cast<size_t>(length_) + n + 1);
  std::memcpy(buffer.get(), c_str(), static_cast<size_t>(length_));
  std::memcpy(buffer.get() + length_, text, static_cast<size_t>(n));
  buffer[length_ + n] = 0;
  buffer_ = std::move(buffer);
  length_ += n;
  return *this;
}

TString& TString::Append(const TString& other)
{
  // Copied first: appending a string to itself must see the old text.
  const TString tail(other);
  auto buffer = std::make_unique<char[]>(static_cast<size_t>(length_) + tail.length_ + 1);
  std::memcpy(buffer.get(), c_str(), static_cast<size_t>(length_));
  std::memcpy(buffer.get() + length_, tail.c_str(), static_cast<size_t>(tail.length_));
  buffer[length_ + tail.length_] = 0;
  buffer_ = std::move(buffer);
  length_ += tail.length_;
  return *this;
}

TString TString::operator+(const char* text) const
{
  TString result(*this);
  result.Append(text);
  return result;
}

TString TString::operator+(const TString& other) const
{
  TString result(*this);
  result.Append(other);
  return result;
}

void TString::Delete(int32_t index, int32_t count)
{
  if (index < 0 || index >= length_ || count <= 0)
    return;
  // Clamped by subtraction, which cannot overflow as index + count could. For "abcdef", index 4
  // and count 9 remove two characters and leave "abcd".
  if (count > length_ - index)
    count = length_ - index;
  const std::string rest = std::string(c_str(), static_cast<size_t>(index)) +
                           std::string(c_str() + index + count, static_cast<size_t>(length_ - index - count));
  Assign(rest.data(), static_cast<int32_t>(rest.size()));
}

// A count past the end is cut to what remains; an index outside the string gives an empty result.
TString TString::Mid(int32_t index, int32_t count) const
{
  if (index < 0 || index >= length_ || count < 0)
    return TString();
  if (count > length_ - index)
    count = length_ - index;
  return TString(c_str() + index, count);
}

TString TString::TrimLeft() const
{
  int32_t first = 0;
  // A zero character is not blank, so trimming stops there.
  while (first < length_ && IsBlank(c_str()[first]))
    ++first;
  return TString(c_str() + first, length_ - first);
}

TString TString::TrimRight() const
{
  int32_t end = length_;
  while (end > 0 && IsBlank(c_str()[end - 1]))
    --end;
  return TString(c_str(), end);
}

TString TString::Trim() const { return TrimLeft().TrimRight(); }

// Changes this string itself and returns a copy of it, so callers who want the old text must copy
// it first.
TString TString::Lower()
{
  if (length_ > 0)
    CharLowerA(buffer_.get());
  return *this;
}

TString TString::Upper()
{
  if (length_ > 0)
    CharUpperA(buffer_.get());
  return *this;
}

TString& TString::Format(const char* format, ...)
{
  if (format == nullptr)
    return *this;
  va_list args;
  va_start(args, format);
  // Measured and formatted in one go at the exact size: no shared scratch
  // buffer (the log formats from several threads) and no length cap.
  const std::string text = devutil::VFormatC(format, args);
  va_end(args);
  // An empty result leaves the old text in place. Since formatting is finished by now, the
  // arguments may refer to this string's own characters.
  if (!text.empty())
    Assign(text.data(), static_cast<int32_t>(text.size()));
  return *this;
}

// Appends to the list without clearing it. With ",", "a,,b" gives "a", "" and "b", while "a,"
// gives just "a", because the loop ends once p reaches the length.
void TString::Split(TStringArray* list, const char* delimiter) const
{
  if (list == nullptr)
    return;
  int32_t p = 0;
  while (p < length_) {
    int32_t end = FindFrom(delimiter, p);
    // No further delimiter: the rest is the last piece. A null or empty delimiter ends up here at
    // once and yields the whole string.
    if (end < 0)
      end = length_;
    list->push_back(std::make_unique<TString>(Mid(p, end - p)));
    p = end + 1;
  }
}

TwString ToWideString(const TString& text)
{
  // The result is built from a zero-terminated pointer, so text behind an embedded zero is
  // dropped.
  return TwString(win::MultiByteToWide(1251, {text.c_str(), static_cast<size_t>(text.Length())}).c_str());
}

TString ToNarrowString(const TwString& text)
{
  return TString(win::WideToMultiByte(1251, {text.c_str(), static_cast<size_t>(text.Length())}).c_str());
}
