// printf and scanf with the run-time library's own number format ('.' as the
// decimal separator), whatever locale the process has switched to: numbers in
// ini files and trace texts must read back the same on every machine.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace devutil {

// vsnprintf in the "C" locale; result as vsnprintf's.
int VFormatC(char* buffer, size_t size, const char* format, va_list args);

// The whole formatted text in the "C" locale; empty when formatting fails.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* format, va_list args);

// sscanf in the "C" locale; result as sscanf's.
int ScanC(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

}  // namespace devutil
