// Text encodings of files and streams. The static members are the shared
// instances: Default (the ANSI code page, 1251), ASCII, UTF8 (with a byte
// order mark), Unicode (UTF-16 little-endian with its mark) and
// BigEndianUnicode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/UnicodeString.h"

namespace vcl {

class TEncoding {
public:
  enum class Kind { Ansi, Ascii, Utf8, Utf16LE, Utf16BE };

  static TEncoding* const Default;
  static TEncoding* const ASCII;
  static TEncoding* const UTF8;
  static TEncoding* const Unicode;
  static TEncoding* const BigEndianUnicode;

  Kind GetKind() const { return kind_; }
  std::vector<uint8_t> GetPreamble() const;
  std::vector<uint8_t> GetBytes(const UnicodeString& text) const;
  UnicodeString GetString(const uint8_t* bytes, size_t count) const;

  // The encoding whose mark starts the bytes (its length in `preambleSize`),
  // or null with 0.
  static TEncoding* FromPreamble(const uint8_t* bytes, size_t count, size_t& preambleSize);

  explicit TEncoding(Kind kind) : kind_(kind) {}

private:
  Kind kind_;
};

}  // namespace vcl
