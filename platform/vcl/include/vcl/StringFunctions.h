// Free text functions of the run-time. The plain names (UpperCase,
// CompareText, SameText) act on ASCII letters only; the Ansi ones on every
// letter and in the locale's word order.
#pragma once

#include "vcl/UnicodeString.h"

namespace vcl {

UnicodeString Trim(const UnicodeString& s);
UnicodeString TrimLeft(const UnicodeString& s);
UnicodeString TrimRight(const UnicodeString& s);
UnicodeString UpperCase(const UnicodeString& s);
UnicodeString LowerCase(const UnicodeString& s);
UnicodeString AnsiUpperCase(const UnicodeString& s);
UnicodeString AnsiLowerCase(const UnicodeString& s);
int CompareStr(const UnicodeString& a, const UnicodeString& b);
int CompareText(const UnicodeString& a, const UnicodeString& b);
bool SameText(const UnicodeString& a, const UnicodeString& b);
int AnsiCompareStr(const UnicodeString& a, const UnicodeString& b);
int AnsiCompareText(const UnicodeString& a, const UnicodeString& b);
bool AnsiSameText(const UnicodeString& a, const UnicodeString& b);
int Pos(const UnicodeString& sub, const UnicodeString& s);
int PosEx(const UnicodeString& sub, const UnicodeString& s, int offset = 1);
UnicodeString StringOfChar(char16_t c, int count);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
UnicodeString StringReplace(const UnicodeString& s, const UnicodeString& oldPattern, const UnicodeString& newPattern,
                            int flags);

// s in quotes, each quote inside doubled.
UnicodeString QuotedStr(const UnicodeString& s, char16_t quote = u'\'');
UnicodeString AnsiQuotedStr(const UnicodeString& s, char16_t quote);
// The text between the quotes at `pos` (1-based), doubled quotes made
// single; `pos` moves past the closing quote (or to the end).
UnicodeString ExtractQuotedStr(const UnicodeString& s, int& pos, char16_t quote);
UnicodeString AnsiDequotedStr(const UnicodeString& s, char16_t quote);

}  // namespace vcl
