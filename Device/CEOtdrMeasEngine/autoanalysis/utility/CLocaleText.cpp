/*
 * Formats and scans text under the "C" locale, so a decimal point stays a point whatever locale
 * the process uses. Each call switches its own thread for as long as a guard object lives, then
 * restores it. The string-returning functions rest on the buffer version, which they reach twice:
 * once to measure, once to write.
 */
#include "utility/CLocaleText.h"

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <vector>

namespace devutil {
namespace {

locale_t CLocale()
{
  // Created once, on first use, and kept for the life of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Switches the calling thread to the "C" locale for one call; other threads
// keep theirs.
class ScopedCLocale {
public:
  ScopedCLocale() : previous_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
  locale_t previous_;
};

}  // namespace

int VFormatC(char* buffer, size_t size, const char* format, va_list args)
{
  ScopedCLocale c;
  return vsnprintf(buffer, size, format, args);
}

std::string VFormatC(const char* format, va_list args)
{
  // A va_list is used up by the first pass, so measuring works on a copy and leaves args for the
  // real one.
  va_list measure;
  va_copy(measure, args);
  const int length = VFormatC(nullptr, 0, format, measure);
  va_end(measure);
  // An empty result and a formatting error both come back as an empty string.
  if (length <= 0)
    return std::string();
  std::vector<char> text(static_cast<size_t>(length) + 1);
  VFormatC(text.data(), text.size(), format, args);
  return std::string(text.data(), static_cast<size_t>(length));
}

std::string FormatC(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = VFormatC(format, args);
  va_end(args);
  return text;
}

int ScanC(const char* text, const char* format, ...)
{
  ScopedCLocale c;
  va_list args;
  va_start(args, format);
  const int result = vsscanf(text, format, args);
  va_end(args);
  return result;
}

}  // namespace devutil
