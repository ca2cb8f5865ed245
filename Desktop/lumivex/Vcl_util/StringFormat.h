// Texts of the string table that carry a printf conversion ("meas%02d.sor",
// "Information - [%s]"): the value goes in place of the one conversion the
// caller names, so a translated text is never read as a format.
#pragma once

#include "vcl/UnicodeString.h"

// Replaces the first occurrence of `conversion` (one of "%s", "%d", "%i",
// "%02d" …) by the value; every other character, '%' included, stays.
vcl::UnicodeString FormatStringText(const vcl::UnicodeString& text, const char16_t* conversion,
                                    const vcl::UnicodeString& value);
vcl::UnicodeString FormatStringText(const vcl::UnicodeString& text, const char16_t* conversion, int value);
