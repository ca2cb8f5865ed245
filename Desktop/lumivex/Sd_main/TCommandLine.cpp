/*
 * Splits a command line in place: Next skips blanks, cuts the next argument off with a NUL and
 * moves the cursor behind it. Each constructor builds both buffers from its one input, and the two
 * cursors then advance independently.
 */
#include "TCommandLine.h"

#include <cstring>
#include <string>

#include "vcl/AnsiString.h"

namespace {

template <class Ch>
Ch* Next(Ch*& cursor)
{
  while (*cursor == Ch(' '))
    ++cursor;
  if (*cursor == Ch(0))
    return nullptr;
  // The start stays on an opening quote, so "a b" c yields "a b" with its quotes, then c.
  Ch* start = cursor;
  Ch terminator = Ch(' ');
  if (*cursor == Ch('"')) {
    terminator = Ch('"');
    ++cursor;
  }
  while (*cursor != Ch(0) && *cursor != terminator)
    ++cursor;
  if (*cursor == Ch('"'))
    ++cursor;
  // The character behind a closing quote goes too, blank or not.
  if (*cursor != Ch(0)) {
    *cursor = Ch(0);
    ++cursor;
  }
  return start;
}

}  // namespace

TCommandLine::TCommandLine(const char* text)
{
  const std::string bytes = text != nullptr ? text : "";
  narrow_.assign(bytes.begin(), bytes.end());
  narrow_.push_back('\0');
  const std::u16string wide = vcl::AnsiString(bytes).ToUnicode().u16();
  wide_.assign(wide.begin(), wide.end());
  if (wide_.size() > bytes.size())
    wide_.resize(bytes.size());
  wide_.push_back(u'\0');
  // Set after the last push_back, which may reallocate the buffer and leave earlier pointers
  // dangling.
  narrowCursor_ = narrow_.data();
  wideCursor_ = wide_.data();
}

TCommandLine::TCommandLine(const char16_t* text)
{
  const std::u16string wide = text != nullptr ? text : u"";
  wide_.assign(wide.begin(), wide.end());
  wide_.push_back(u'\0');
  const std::string bytes = vcl::AnsiString(vcl::UnicodeString(wide)).str();
  narrow_.assign(bytes.begin(), bytes.end());
  narrow_.push_back('\0');
  narrowCursor_ = narrow_.data();
  wideCursor_ = wide_.data();
}

char* TCommandLine::NextArg() { return Next(narrowCursor_); }

char16_t* TCommandLine::NextArgW() { return Next(wideCursor_); }
