// UTF-16 text with the class library's rules: characters are indexed from 1
// to Length(), positions returned by Pos are 1-based (0: not found), and
// SubString/Delete/Insert clamp out-of-range arguments instead of failing.
// operator[] outside 1..Length() throws ERangeError.
//
// Narrow `const char*` text is taken as UTF-8 (the encoding of this tree's
// sources); text in the ANSI code page goes through AnsiString.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vcl {

class UnicodeString {
public:
  UnicodeString() = default;
  UnicodeString(const char16_t* text);
  UnicodeString(const char16_t* text, int length);
  UnicodeString(std::u16string text) : data_(std::move(text)) {}
  UnicodeString(std::u16string_view text) : data_(text) {}
  UnicodeString(const char* utf8);
  UnicodeString(const std::string& utf8);
  explicit UnicodeString(char16_t c, int count = 1) : data_(count > 0 ? count : 0, c) {}
  explicit UnicodeString(int value);
  explicit UnicodeString(unsigned value);
  explicit UnicodeString(int64_t value);
  explicit UnicodeString(double value);  // FloatToStr

  int Length() const { return static_cast<int>(data_.size()); }
  bool IsEmpty() const { return data_.empty(); }
  // Never null: an empty text gives a pointer to a NUL.
  const char16_t* c_str() const { return data_.c_str(); }
  char16_t* w_str() { return data_.data(); }
  const std::u16string& u16() const { return data_; }
  std::string ToUtf8() const;
  operator std::u16string_view() const { return data_; }

  char16_t operator[](int index) const;
  char16_t& operator[](int index);

  UnicodeString SubString(int index, int count) const;
  int Pos(const UnicodeString& sub) const;
  int LastDelimiter(const UnicodeString& delimiters) const;
  bool IsDelimiter(const UnicodeString& delimiters, int index) const;
  UnicodeString& Insert(const UnicodeString& text, int index);
  UnicodeString& Delete(int index, int count);
  UnicodeString& SetLength(int length);
  UnicodeString& Unique() { return *this; }

  UnicodeString Trim() const;
  UnicodeString TrimLeft() const;
  UnicodeString TrimRight() const;
  // Case of every letter the code pages know (Latin, Cyrillic, Greek).
  UnicodeString UpperCase() const;
  UnicodeString LowerCase() const;

  // Ordinal comparison; CompareIC ignores case. <0, 0, >0.
  int Compare(const UnicodeString& other) const;
  int CompareIC(const UnicodeString& other) const;

  // Sets the text from a C printf format (d i u x X o c s f F e E g G with
  // flags, width, precision and length letters; numbers always with a
  // point). Defined in vcl/Format.h, which callers include.
  template <class... Args>
  UnicodeString& sprintf(const char16_t* format, const Args&... args);

  // Conversions that throw EConvertError on bad text.
  int ToInt() const;
  int ToIntDef(int defaultValue) const;
  double ToDouble() const;

  UnicodeString& operator+=(const UnicodeString& other)
  {
    data_ += other.data_;
    return *this;
  }
  UnicodeString& operator+=(char16_t c)
  {
    data_ += c;
    return *this;
  }

  friend UnicodeString operator+(const UnicodeString& a, const UnicodeString& b)
  {
    UnicodeString r(a);
    r += b;
    return r;
  }
  friend UnicodeString operator+(const UnicodeString& a, const char16_t* b) { return a + UnicodeString(b); }
  friend UnicodeString operator+(const char16_t* a, const UnicodeString& b) { return UnicodeString(a) + b; }
  friend UnicodeString operator+(const UnicodeString& a, const char* b) { return a + UnicodeString(b); }
  friend UnicodeString operator+(const char* a, const UnicodeString& b) { return UnicodeString(a) + b; }
  friend UnicodeString operator+(const UnicodeString& a, char16_t b)
  {
    UnicodeString r(a);
    r += b;
    return r;
  }

  friend bool operator==(const UnicodeString& a, const UnicodeString& b) { return a.data_ == b.data_; }
  friend bool operator==(const UnicodeString& a, const char16_t* b)
  {
    return a.data_ == std::u16string_view(b ? b : u"");
  }
  friend bool operator==(const UnicodeString& a, const char* b) { return a == UnicodeString(b); }
  friend auto operator<=>(const UnicodeString& a, const UnicodeString& b) { return a.data_ <=> b.data_; }

private:
  std::u16string data_;
};

}  // namespace vcl

template <>
struct std::hash<vcl::UnicodeString> {
  size_t operator()(const vcl::UnicodeString& s) const noexcept { return std::hash<std::u16string>()(s.u16()); }
};
