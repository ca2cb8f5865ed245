// The system's user-interface languages, settable.
#include "win/uilanguage.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "win/error.h"

namespace {

struct Languages {
  LANGID systemDefault = 0x0409;
  std::vector<LANGID> preferred{0x0409};
};

std::mutex& LanguageMutex()
{
  static std::mutex m;
  return m;
}

// Empty until first needed. LanguageMutex must be held for every access.
std::optional<Languages>& Slot()
{
  static std::optional<Languages> slot;
  return slot;
}

// Reads comma-separated hexadecimal ids: "0407,0409" makes 0x0407 the system default and prefers
// both in that order. Bad items are skipped, and with no good one the built-in defaults stay.
Languages FromEnvironment()
{
  Languages l;
  const char* text = std::getenv("WIN_UI_LANGUAGES");
  if (!text || !*text)
    return l;
  std::vector<LANGID> list;
  std::string all(text);
  size_t start = 0;
  // Equality lets a trailing comma yield one last empty part, which the test below drops.
  while (start <= all.size()) {
    size_t cut = all.find(',', start);
    std::string part = all.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    char* end = nullptr;
    unsigned long id = std::strtoul(part.c_str(), &end, 16);
    if (!part.empty() && end && *end == '\0' && id > 0 && id <= 0xFFFF)
      list.push_back(static_cast<LANGID>(id));
    if (cut == std::string::npos)
      break;
    start = cut + 1;
  }
  if (!list.empty()) {
    l.systemDefault = list.front();
    l.preferred = list;
  }
  return l;
}

Languages Current()
{
  // The caller gets a copy, so it can work on it after the lock is released.
  std::lock_guard lock(LanguageMutex());
  if (!Slot())
    Slot() = FromEnvironment();
  return *Slot();
}

}  // namespace

extern "C" LANGID WINAPI GetSystemDefaultUILanguage() { return Current().systemDefault; }

extern "C" BOOL WINAPI GetSystemPreferredUILanguages(DWORD dwFlags, PULONG pulNumLanguages, LPWSTR buffer,
                                                     PULONG pcchBuffer)
{
  if (!pulNumLanguages || !pcchBuffer || (dwFlags & MUI_LANGUAGE_NAME) || !(dwFlags & MUI_LANGUAGE_ID)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Languages l = Current();
  std::u16string text;
  // Each id becomes four digits and a zero, and one more zero ends the list: two languages take 2
  // * 5 + 1 = 11 units.
  for (LANGID id : l.preferred) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(id));
    for (const char* p = digits; *p; ++p)
      text.push_back(static_cast<char16_t>(*p));
    text.push_back(u'\0');
  }
  text.push_back(u'\0');
  *pulNumLanguages = static_cast<ULONG>(l.preferred.size());
  // No buffer or a length of 0 is a question for the size, so it succeeds.
  if (!buffer || *pcchBuffer == 0) {
    *pcchBuffer = static_cast<ULONG>(text.size());
    return TRUE;
  }
  if (*pcchBuffer < text.size()) {
    *pcchBuffer = static_cast<ULONG>(text.size());
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(text.begin(), text.end(), buffer);
  *pcchBuffer = static_cast<ULONG>(text.size());
  return TRUE;
}

namespace win {

// Takes the place of the environment's list until ClearUiLanguages.
void SetUiLanguages(LANGID systemDefault, const std::vector<LANGID>& preferred)
{
  std::lock_guard lock(LanguageMutex());
  Slot() = Languages{systemDefault, preferred};
}

// The next query reads the environment again.
void ClearUiLanguages()
{
  std::lock_guard lock(LanguageMutex());
  Slot().reset();
}

}  // namespace win
