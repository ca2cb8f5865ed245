// Owning narrow text (code page 1251) of the device utility library: a heap
// buffer that is always present and zero-terminated, and its length. Every
// edit allocates a new buffer of the exact size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "utility/TwString.h"

class TString;
// The owning list that `TString::Split` appends to.
using TStringArray = std::vector<std::unique_ptr<TString>>;

class TString {
public:
  TString();
  TString(const char* text);  // null gives an empty string
  // The first n characters; the caller passes n no larger than the text.
  TString(const char* text, int32_t n);
  explicit TString(char c);
  explicit TString(int32_t value);  // "%d"
  explicit TString(int64_t value);  // "%ld"
  explicit TString(double value);   // "%lf"
  TString(const TString& other);
  ~TString();

  TString& operator=(const char* text);
  TString& operator=(const TString& other);

  TString Copy() const { return *this; }

  const char* c_str() const { return buffer_.get(); }
  int32_t Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }

  bool Equals(const char* text) const;
  bool Equals(const TString& other) const;
  int CompareNoCase(const char* text) const;
  int CompareNoCase(const TString& other) const;
  // Index of the last occurrence; -1 when absent, null or longer than the
  // string; an empty needle gives the length.
  int32_t Find(const char* text) const;
  // Index of the first occurrence at or after start; -1 when start is outside
  // the string, the needle null or empty, or absent.
  int32_t FindFrom(const char* text, int32_t start) const;

  double ToDouble(double defaultValue) const;
  double ToDouble() const { return ToDouble(0.0); }
  int32_t ToInt(int32_t defaultValue) const;
  int32_t ToInt() const { return ToInt(0); }

  TString& Append(const char* text);
  TString& Append(const TString& other);
  TString& operator+=(const char* text) { return Append(text); }
  TString& operator+=(const TString& other) { return Append(other); }
  TString operator+(const char* text) const;
  TString operator+(const TString& other) const;

  void Delete(int32_t index, int32_t count);
  TString Mid(int32_t index, int32_t count) const;
  TString TrimLeft() const;
  TString TrimRight() const;
  TString Trim() const;
  TString Lower();
  TString Upper();

  // printf-style; an empty result or a formatting failure keeps the old text.
  TString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Appends the pieces between occurrences of a one-character delimiter.
  void Split(TStringArray* list, const char* delimiter) const;

private:
  void Assign(const char* text, int32_t length);

  std::unique_ptr<char[]> buffer_;
  int32_t length_ = 0;
};

// Code page 1251 first, the system's ANSI code page when that fails.
TwString ToWideString(const TString& text);
TString ToNarrowString(const TwString& text);
