// Byte text in the ANSI code page (1251): bytes are kept as given, and the
// conversions to and from UnicodeString use that code page. Indexing is
// 1-based as in UnicodeString.
#pragma once

#include <string>
#include <string_view>

#include "vcl/UnicodeString.h"

namespace vcl {

class AnsiString {
public:
  AnsiString() = default;
  AnsiString(const char* bytes) : data_(bytes ? bytes : "") {}
  AnsiString(const char* bytes, int length) : data_(bytes, length > 0 ? length : 0) {}
  AnsiString(std::string bytes) : data_(std::move(bytes)) {}
  AnsiString(const UnicodeString& text);  // encodes in code page 1251; '?' for what it lacks
  AnsiString(const char16_t* text) : AnsiString(UnicodeString(text)) {}

  int Length() const { return static_cast<int>(data_.size()); }
  bool IsEmpty() const { return data_.empty(); }
  const char* c_str() const { return data_.c_str(); }
  const std::string& str() const { return data_; }
  operator UnicodeString() const { return ToUnicode(); }
  UnicodeString ToUnicode() const;  // decodes from code page 1251

  char operator[](int index) const;
  char& operator[](int index);
  AnsiString SubString(int index, int count) const;
  int Pos(const AnsiString& sub) const;
  AnsiString Trim() const;
  AnsiString UpperCase() const;
  AnsiString LowerCase() const;

  AnsiString& operator+=(const AnsiString& other)
  {
    data_ += other.data_;
    return *this;
  }
  friend AnsiString operator+(const AnsiString& a, const AnsiString& b)
  {
    AnsiString r(a);
    r += b;
    return r;
  }
  friend AnsiString operator+(const AnsiString& a, const char* b) { return a + AnsiString(b); }
  friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.data_ == b.data_; }
  friend bool operator==(const AnsiString& a, const char* b) { return a.data_ == (b ? b : ""); }
  friend auto operator<=>(const AnsiString& a, const AnsiString& b) { return a.data_ <=> b.data_; }

private:
  std::string data_;
};

// UTF-8 byte text, as the class library's UTF8String.
UnicodeString UTF8ToString(std::string_view utf8);
std::string UTF8Encode(const UnicodeString& text);

}  // namespace vcl
