// Text between the class library's UTF-16, UTF-8 and the one-byte-per-
// character form that crosses the XML DOM.
#pragma once

#include <string>

#include "win/types.h"

std::string WideToUtf8(const WCHAR* text, int length);
std::u16string Utf8ToWide(const char* bytes, int length);
// Each byte becomes the character of the same value (U+0000 to U+00FF), up
// to the first zero byte. The caller frees the result with SysFreeString.
BSTR StringToBstr(const std::string& text);
// One byte per character, as long as the text: a character above U+00FF
// ends the conversion and the rest is zero bytes. Null gives "".
std::string WideToString(const WCHAR* text);
