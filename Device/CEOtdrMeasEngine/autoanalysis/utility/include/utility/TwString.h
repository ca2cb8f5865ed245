// Owning UTF-16 text of the device utility library: a heap buffer that is
// always present and zero-terminated, and its length in code units. Every
// edit allocates a new buffer of the exact size.
#pragma once

#include <cstdint>
#include <memory>

class TwString {
public:
  TwString();
  TwString(const char16_t* text);    // null gives an empty string
  explicit TwString(int32_t value);  // "%d"
  TwString(const TwString& other);
  ~TwString();

  TwString& operator=(const char16_t* text);
  TwString& operator=(const TwString& other);

  TwString Copy() const { return *this; }

  const char16_t* c_str() const { return buffer_.get(); }
  int32_t Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }

  bool Equals(const char16_t* text) const;
  bool Equals(const TwString& other) const;
  int CompareNoCase(const char16_t* text) const;
  int CompareNoCase(const TwString& other) const;
  // Index of the last occurrence; -1 when absent, null or longer than the
  // string; an empty needle gives the length.
  int32_t Find(const char16_t* text) const;

  double ToDouble(double defaultValue) const;
  double ToDouble() const { return ToDouble(0.0); }
  int32_t ToInt(int32_t defaultValue) const;
  int32_t ToInt() const { return ToInt(0); }

  TwString& Append(const char16_t* text);
  TwString& Append(const TwString& other);
  TwString& operator+=(const char16_t* text) { return Append(text); }
  TwString& operator+=(const TwString& other) { return Append(other); }
  TwString operator+(const char16_t* text) const;
  TwString operator+(const TwString& other) const;

  void Delete(int32_t index, int32_t count);
  TwString Mid(int32_t index, int32_t count) const;
  TwString Lower();
  TwString Upper();

private:
  void Assign(const char16_t* text, int32_t length);

  std::unique_ptr<char16_t[]> buffer_;
  int32_t length_ = 0;
};
