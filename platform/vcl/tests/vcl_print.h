// Readable test output for the library's texts.
#pragma once

#include <ostream>

#include "vcl/UnicodeString.h"

namespace vcl {
inline void PrintTo(const UnicodeString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }
}  // namespace vcl
