/*
 * Keeps text as bytes in code page 1251 and converts it to and from UTF-16. Indexes and positions
 * count bytes from 1, so each access to data_ shifts by one. Indexing outside the text throws,
 * while SubString clamps.
 */
#include "vcl/AnsiString.h"

#include <algorithm>

#include "standin/text.h"
#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "win/codepage.h"

namespace vcl {

AnsiString::AnsiString(const UnicodeString& text) : data_(win::WideToMultiByte(1251, text.u16())) {}

UnicodeString AnsiString::ToUnicode() const { return UnicodeString(win::MultiByteToWide(1251, data_)); }

char AnsiString::operator[](int index) const
{
  if (index < 1 || index > Length())
    throw ERangeError(Format(u"Index %d out of bounds (1..%d)", index, Length()));
  return data_[index - 1];
}

char& AnsiString::operator[](int index)
{
  if (index < 1 || index > Length())
    throw ERangeError(Format(u"Index %d out of bounds (1..%d)", index, Length()));
  return data_[index - 1];
}

AnsiString AnsiString::SubString(int index, int count) const
{
  if (index < 1)
    index = 1;
  // Past the end must return here, since substr would throw. With length 5, index 4 and count 10,
  // the count below becomes min(10, 2) = 2.
  if (count <= 0 || index > Length())
    return AnsiString();
  return AnsiString(data_.substr(index - 1, std::min(count, Length() - index + 1)));
}

int AnsiString::Pos(const AnsiString& sub) const
{
  // find would report an empty sub at offset 0, which would come out as position 1.
  if (sub.IsEmpty())
    return 0;
  size_t p = data_.find(sub.data_);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

AnsiString AnsiString::Trim() const
{
  size_t b = 0, e = data_.size();
  // Where char is signed, bytes from 0x80 up are negative; without the cast Cyrillic letters would
  // be trimmed as blanks.
  while (b < e && static_cast<unsigned char>(data_[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(data_[e - 1]) <= ' ')
    --e;
  return AnsiString(data_.substr(b, e - b));
}

AnsiString AnsiString::UpperCase() const
{
  std::string s = data_;
  CharUpperA(s.data());
  return AnsiString(s);
}

AnsiString AnsiString::LowerCase() const
{
  std::string s = data_;
  CharLowerA(s.data());
  return AnsiString(s);
}

UnicodeString UTF8ToString(std::string_view utf8) { return UnicodeString(win::Utf8ToUtf16(utf8)); }
std::string UTF8Encode(const UnicodeString& text) { return text.ToUtf8(); }

}  // namespace vcl
