// UTF-8 and the wide text of the class library.
#pragma once

#include <string>

std::u16string Utf8ToWideString(const std::string& text);
std::string WideToUtf8String(const std::u16string& text);
